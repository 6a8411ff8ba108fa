# The floppy drives' two noises, as WAVE images.
foreach(clip seek_step seek_rattle)
    set(clip_recipe ${PROJECT_SOURCE_DIR}/assets/sounds/${clip}.txt)
    mge_run_tool(${clip}.bin make_seek_clip.py ARGS ${clip_recipe} DEPENDS ${clip_recipe})
    mge_embed(${clip})
endforeach()

# The character generator's built-in glyphs.
foreach(name ank8 ank16_controls ank16_graphics halfwidth rules)
    set(sheet ${PROJECT_SOURCE_DIR}/assets/glyphs/${name}.txt)
    mge_run_tool(glyphs_${name}.bin make_glyphs.py ARGS ${sheet} DEPENDS ${sheet})
    mge_embed(glyphs_${name})
endforeach()

# The icons, marks and knobs of the menus and dialogs.
file(GLOB_RECURSE ui_drawings CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/ui/*.txt)
foreach(family icons glyphs)
    mge_run_tool(ui_${family}.inc make_ui_pictures.py
        ARGS ${family} assets/ui DEPENDS ${ui_drawings} ${PROJECT_SOURCE_DIR}/tools/lz.py)
endforeach()

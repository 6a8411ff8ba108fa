# The on-screen keyboard with its key rectangles, and the splash.

file(GLOB panel_assets CONFIGURE_DEPENDS assets/panel/*.txt)
foreach(picture keyboard splash)
    mge_run_tool(${picture}_picture.bin make_panel.py ARGS ${picture} DEPENDS ${panel_assets} tools/lz.py)
    mge_embed(${picture}_picture)
endforeach()
mge_run_tool(key_rectangles.inc make_panel.py ARGS key-table DEPENDS ${panel_assets})

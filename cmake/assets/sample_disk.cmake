# The disk that a first run boots.

mge_run_tool(sample_screen.bin make_sample_screen.py DEPENDS assets/sample/screen.txt)
mge_assemble(${CMAKE_BINARY_DIR}/sample.thd tests/guest/sample/sample_disk.asm
    DEPENDS ${MGE_GENERATED_DIR}/sample_screen.bin tests/guest/guest.inc)
add_custom_target(mge_sample_disk ALL DEPENDS ${CMAKE_BINARY_DIR}/sample.thd)
add_dependencies(mge_sample_disk mge_generated)

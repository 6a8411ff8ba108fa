# Turning assets and x86 source into tables that the engine includes.
#
# A recipe in cmake/assets/ makes files in MGE_GENERATED_DIR, which is on the include path:
#
#     mge_assemble(${MGE_GENERATED_DIR}/stub.bin src/firmware/rom/stub.asm)
#     mge_run_tool(clip.bin make_clip.py ARGS assets/clip.txt DEPENDS assets/clip.txt)
#     mge_embed(stub)        # stub.bin -> stub.inc
#
#     constexpr u8 kStub[] = {
#     #include "stub.inc"
#     };

find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(NASM nasm REQUIRED)

set(MGE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${MGE_GENERATED_DIR})

# Assembles `source` to a flat binary. %include and incbin look beside it and among the generated files.
function(mge_assemble output source)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "ARGS;DEPENDS")
    cmake_path(ABSOLUTE_PATH source)
    cmake_path(GET source PARENT_PATH folder)
    file(GLOB includes CONFIGURE_DEPENDS ${folder}/*.inc)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${NASM} -f bin -Werror -I ${folder}/ -I ${MGE_GENERATED_DIR}/ ${arg_ARGS} -o ${output} ${source}
        DEPENDS ${source} ${includes} ${arg_DEPENDS}
        VERBATIM)
endfunction()

# Runs `tools/<script> ARGS... <generated file>` from the top of the source tree.
function(mge_run_tool name script)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "ARGS;DEPENDS")
    add_custom_command(
        OUTPUT ${MGE_GENERATED_DIR}/${name}
        COMMAND Python3::Interpreter -B tools/${script} ${arg_ARGS} ${MGE_GENERATED_DIR}/${name}
        DEPENDS ${PROJECT_SOURCE_DIR}/tools/${script} ${arg_DEPENDS}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        VERBATIM)
    set_property(GLOBAL APPEND PROPERTY mge_generated_files ${MGE_GENERATED_DIR}/${name})
endfunction()

# Writes the bytes of the generated <stem>.bin to <stem>.inc as an initialiser list.
function(mge_embed stem)
    set(binary ${MGE_GENERATED_DIR}/${stem}.bin)
    mge_run_tool(${stem}.inc embed.py ARGS ${binary} DEPENDS ${binary})
endfunction()

# The target `mge_generated` stands for all that the recipes make.
function(mge_add_generated_target)
    get_property(files GLOBAL PROPERTY mge_generated_files)
    add_custom_target(mge_generated DEPENDS ${files})
endfunction()

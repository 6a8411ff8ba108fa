# The ROM images, assembled from their x86 source.

foreach(image basic_placeholder bios_stub disk_tables key_tables lio test_firmware)
    mge_assemble(${MGE_GENERATED_DIR}/rom_${image}.bin src/firmware/rom/${image}.asm)
    mge_embed(rom_${image})
endforeach()

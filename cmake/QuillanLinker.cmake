# LLVM's linker where it is installed: the many test programs link several times faster than with GNU ld.
find_program(QUILLAN_LLD ld.lld)
if(QUILLAN_LLD)
  add_link_options(-fuse-ld=lld)
endif()

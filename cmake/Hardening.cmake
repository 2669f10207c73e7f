# Hardening as Debian builds its own packages: a stack protector, stack clash and
# control-flow protection, glibc's checked string and I/O calls, a position-independent
# executable, and relocations made read-only after immediate binding at start.
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -fstack-clash-protection -fcf-protection)
add_link_options(LINKER:-z,relro LINKER:-z,now)

# The checked calls need the optimiser (glibc warns and drops them at -O0), and
# AddressSanitizer brings checks of its own in their place.
if(NOT DIALSHIFT_SANITIZE AND NOT DIALSHIFT_FUZZ)
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()

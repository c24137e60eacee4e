# SPDX-FileCopyrightText: 2026 Kestrin
#
# SPDX-License-Identifier: MIT

# The protections distributions build with, for a build made with CMake
# alone: Tessaro reads arbitrary files and pasted text. Flags the caller
# already passes (dpkg-buildflags, say) are left as given.
#   Linux: stack protector, _FORTIFY_SOURCE=2 where the code is optimised,
#          full RELRO with immediate binding; PIE comes from Qt.
#   MinGW: stack protector, ASLR with high entropy, NX.
include_guard(GLOBAL)
include(CheckCXXSourceCompiles)

string(TOUPPER "${CMAKE_BUILD_TYPE}" tessaro_build_type)
set(tessaro_given_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${tessaro_build_type}}")

if(MSVC)
    # MSVC's defaults already are /GS, /DYNAMICBASE, /HIGHENTROPYVA and /NXCOMPAT.
    return()
endif()

if(NOT tessaro_given_flags MATCHES "-f(no-)?stack-protector")
    if(MINGW)
        # MinGW-w64 11 and later carry __stack_chk_fail in the runtime every
        # program links; the compiler driver would instead add libssp and
        # its DLL, so the option goes to the compiler only.
        set(CMAKE_REQUIRED_DEFINITIONS -fstack-protector-strong)
        check_cxx_source_compiles([[
            #include <cstring>
            int main(int argc, char **argv) { char b[64]; std::strcpy(b, argv[argc - 1]); return b[0]; }
        ]] TESSARO_RUNTIME_HAS_SSP)
        unset(CMAKE_REQUIRED_DEFINITIONS)
        if(NOT TESSARO_RUNTIME_HAS_SSP)
            message(FATAL_ERROR "The MinGW-w64 runtime lacks __stack_chk_fail (it has it "
                "from version 11 on): the stack protector cannot be linked without libssp")
        endif()
    endif()
    add_compile_options(-fstack-protector-strong)
endif()

if(MINGW)
    add_link_options(LINKER:--dynamicbase LINKER:--high-entropy-va LINKER:--nxcompat)
    return()
endif()

# Fortified calls need the optimiser, and the sanitizers bring their own
# checks, which fortified calls get in the way of.
if(NOT TESSARO_SANITIZE AND NOT tessaro_given_flags MATCHES "_FORTIFY_SOURCE")
    add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()

# Warnings and sanitizers shared by every target of the project.
add_compile_options(-Wall -Wextra)

# mold links the many test executables several times faster than the default linker; the output
# is the same. Used when the machine has it (scripts/install-deps.sh installs it).
option(QKA_USE_MOLD "Link with mold when it is installed" ON)
find_program(QKA_MOLD mold)
if(QKA_USE_MOLD AND QKA_MOLD)
    add_link_options(-fuse-ld=mold)
endif()

if(QKA_SANITIZE)
    string(REPLACE ";" "," _qka_san "${QKA_SANITIZE}")
    add_compile_options(-fsanitize=${_qka_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=${_qka_san})
endif()

# Fuzzing builds: coverage for libFuzzer and AddressSanitizer + UBSan in every library; the fuzz
# targets themselves add the fuzzer's main (fuzz/CMakeLists.txt).
if(QKA_BUILD_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer builds: tests link first a library that makes Qt's locks and thread-pool
# hand-offs visible to the sanitizer (tests/tsan/qttsanannotations.cpp).
if(QKA_SANITIZE MATCHES "thread")
    add_library(qkatsanqt SHARED ${CMAKE_CURRENT_LIST_DIR}/../tests/tsan/qttsanannotations.cpp)
    target_link_libraries(qkatsanqt PRIVATE Qt5::Core ${CMAKE_DL_LIBS})
    set(QKA_TSAN_SUPPORT qkatsanqt)
endif()

# qka_add_test(NAME SOURCES... LIBS ...): one Qt Test executable registered with CTest.
function(qka_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${QKA_TSAN_SUPPORT} Qt5::Test ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QKA_SOURCE_DIR=${QKA_SOURCE_ROOT};QKA_BINARY_DIR=${CMAKE_BINARY_DIR}"
        TIMEOUT 300)
endfunction()

# Build helpers shared by every area: the staged install tree, message catalogues and tests.

set(FORGEBAY_STAGE ${CMAKE_BINARY_DIR}/stage)
set(FORGEBAY_BIN ${FORGEBAY_STAGE}/forgebay/bin)
set(FORGEBAY_ETC ${FORGEBAY_STAGE}/forgebay/etc)
set(FORGEBAY_LOCALE ${FORGEBAY_STAGE}/forgebay/lib/locale)
set(FORGEBAY_CATDIR ${FORGEBAY_LOCALE}/C/LC_MESSAGES)
set(FORGEBAY_LIB ${FORGEBAY_STAGE}/lib)
file(MAKE_DIRECTORY ${FORGEBAY_BIN} ${FORGEBAY_ETC} ${FORGEBAY_CATDIR} ${FORGEBAY_LIB}
     ${FORGEBAY_STAGE}/bin ${CMAKE_BINARY_DIR}/include)

# The SCCS tools' directory (written "/usr/ccs/bin" by the old documentation).
find_program(FORGEBAY_SCCS_GET get
  PATHS /usr/lib/x86_64-linux-gnu/cssc /usr/lib/cssc /usr/ccs/bin NO_DEFAULT_PATH)
if(FORGEBAY_SCCS_GET)
  get_filename_component(_sccs_dir ${FORGEBAY_SCCS_GET} DIRECTORY)
else()
  set(_sccs_dir /usr/ccs/bin)
endif()
set(FORGEBAY_SCCS_DIR ${_sccs_dir} CACHE PATH "Directory of the SCCS commands (get, delta, admin, ...)")
set(FORGEBAY_MAILER /bin/mail CACHE FILEPATH "Mail program used for notification mail")
# The assembler's preprocessors. An empty FORGEBAY_ASMX_CPP means the staged wrapper etc/asmx_cpp.
set(FORGEBAY_ASMX_CPP "" CACHE FILEPATH "C preprocessor run by asmx -P (empty: the staged wrapper)")
find_program(FORGEBAY_M4_FOUND m4)
if(FORGEBAY_M4_FOUND)
  set(_m4 ${FORGEBAY_M4_FOUND})
else()
  set(_m4 /usr/ccs/bin/m4)
endif()
set(FORGEBAY_M4 ${_m4} CACHE FILEPATH "m4 run by asmx -m")
set(FORGEBAY_CM4DEFS /usr/ccs/lib/cm4defs CACHE FILEPATH "m4 predefinitions read by asmx -m")
set(FORGEBAY_COMMENT_ADDRESS crewline-comments@forgebay.example CACHE STRING
  "Mail address of the comments sent from the Help menu of the GUIs")
configure_file(${CMAKE_SOURCE_DIR}/cmake/forgebay_config.h.in ${CMAKE_BINARY_DIR}/include/forgebay_config.h)
include_directories(${CMAKE_BINARY_DIR}/include)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(FORGEBAY_PYTHON /usr/bin/python3)
if(NOT EXISTS ${FORGEBAY_PYTHON})
  set(FORGEBAY_PYTHON ${Python3_EXECUTABLE})
endif()

# A program of the suite: built into the run directory stage/forgebay/bin, linked from stage/bin.
function(forgebay_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${FORGEBAY_BIN})
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E create_symlink ../forgebay/bin/${name} ${FORGEBAY_STAGE}/bin/${name})
endfunction()

# NAME linked with the C++ run-time inside: loading and relocating the shared libstdc++ costs
# about a millisecond a start, most of a program that is started often for little work.
# Sanitizer builds keep the shared one their run-time interposes on.
function(forgebay_static_cxx_runtime name)
  if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# A helper program started by the suite's programs: stage/forgebay/etc.
function(forgebay_etc_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${FORGEBAY_ETC})
endfunction()

# A helper program looked for in the run directory's ../../lib: stage/lib.
function(forgebay_lib_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${FORGEBAY_LIB})
endfunction()

# A message catalogue from one table (tools/msggen.py describes the format). Adds the generated
# sources to TARGET (a C++ table of the defaults, header <IDENT>_msgs.h) and compiles the gencat
# source into stage/forgebay/lib/locale/C/LC_MESSAGES/<NAME>.cat. ENUM names a column whose
# values become an enum of the numbers of the rows that have a text. TABLES in place of TABLE
# makes a catalogue of several sets, one table per set, each naming its set ("#set N NAME").
function(forgebay_catalogue target)
  cmake_parse_arguments(C "" "NAME;IDENT;TABLE;SET;ENUM" "TABLES" ${ARGN})
  if(NOT C_SET)
    set(C_SET 1)
  endif()
  set(enum_args)
  if(C_ENUM)
    set(enum_args --enum ${C_ENUM})
  endif()
  set(tables)
  set(table_args)
  foreach(t IN LISTS C_TABLE C_TABLES)
    list(APPEND tables ${CMAKE_CURRENT_SOURCE_DIR}/${t})
    list(APPEND table_args --table ${CMAKE_CURRENT_SOURCE_DIR}/${t})
  endforeach()
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/gen)
  set(outputs ${gen}/${C_IDENT}_msgs.h ${gen}/${C_IDENT}_msgs.cpp ${gen}/${C_NAME}.msg)
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${FORGEBAY_PYTHON} ${CMAKE_SOURCE_DIR}/tools/msggen.py
            ${table_args} --ident ${C_IDENT} --set ${C_SET} --outdir ${gen} --msgname ${C_NAME} ${enum_args}
    DEPENDS ${tables} ${CMAKE_SOURCE_DIR}/tools/msggen.py
    COMMENT "Generating message table ${C_NAME}")
  add_custom_command(OUTPUT ${FORGEBAY_CATDIR}/${C_NAME}.cat
    COMMAND gencat ${FORGEBAY_CATDIR}/${C_NAME}.cat ${gen}/${C_NAME}.msg
    DEPENDS ${gen}/${C_NAME}.msg
    COMMENT "Compiling catalogue ${C_NAME}.cat")
  add_custom_target(${C_NAME}_cat ALL DEPENDS ${FORGEBAY_CATDIR}/${C_NAME}.cat)
  target_sources(${target} PRIVATE ${gen}/${C_IDENT}_msgs.cpp)
  target_include_directories(${target} PUBLIC ${gen})
endfunction()

# Every ctest entry ends after this many seconds, so a test that hangs (a lock never given back)
# fails with its name. A test that needs longer sets its own TIMEOUT with a comment saying why.
set(FORGEBAY_TEST_TIMEOUT 300)

# The entries the sanitizer build runs (scripts/check.d/sanitize, `ctest -L sanitize`). The X
# libraries keep allocations to the end of the process, so the display tests of the HTML widget
# run there without the leak check.
set(FORGEBAY_SANITIZE_TESTS
  "^unit/(analyzer_|bindle_|buildscope_build_|buildscope_target_|collectable_|demangle_|htmlwidget|jobchart_|jobmsg_|lint_)")
set(FORGEBAY_SANITIZE_SKIP "^unit/analyzer_gui")
set(FORGEBAY_SANITIZE_NO_LEAK_CHECK "^unit/htmlwidgetx_")
# The programs the sanitizer step runs besides its entries' binaries.
set(FORGEBAY_SANITIZE_PROGRAMS
  analyzer_units
  lintpass lnpref lint_fuzz_replay lnpref_fuzz_replay
  htmlwidget_fuzz_seeds jobmsg_fuzz_seeds libpubhvbi18n_1_cat
  sfilemeld workspace def.dir.flp snapmk rcsfold
  buildscope tlbindle_svc_mgr scribed bindle_client buildscope_graphics wmclose xbellcount
  hivebuild_stand_in test_jobloom
  cpass asmx KTRX_QDEV_ZC_cpass_cat)

# Gives the entry NAME, added in the current directory, the time limit and, where it is one the
# sanitizer build runs, the label "sanitize". Every add_test is followed by it.
function(forgebay_test_properties name)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${FORGEBAY_TEST_TIMEOUT})
  if(name MATCHES "${FORGEBAY_SANITIZE_TESTS}" AND NOT name MATCHES "${FORGEBAY_SANITIZE_SKIP}")
    set_property(TEST ${name} APPEND PROPERTY LABELS sanitize)
    string(REGEX REPLACE "^unit/" "" binary ${name})
    set_property(GLOBAL APPEND PROPERTY FORGEBAY_SANITIZE_BINARIES ${binary})
    if(name MATCHES "${FORGEBAY_SANITIZE_NO_LEAK_CHECK}")
      set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
    endif()
  endif()
endfunction()

# A GoogleTest binary; one ctest entry per binary, run from the build tree. Every one sees the
# shared test helpers of lib/wsk/libutil/tests/support (wsk_test_dir.h). XVFB runs it under
# tests/tools/with-xvfb, which gives it an X server of its own (DISPLAY) for its lifetime.
function(forgebay_gtest name)
  cmake_parse_arguments(T "XVFB" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/lib/wsk/libutil/tests/support)
  if(T_XVFB)
    add_test(NAME unit/${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/tools/with-xvfb $<TARGET_FILE:${name}>)
  else()
    add_test(NAME unit/${name} COMMAND ${name})
  endif()
  set_tests_properties(unit/${name} PROPERTIES
    ENVIRONMENT "LC_ALL=C;TZ=UTC;FORGEBAY_STAGE=${FORGEBAY_STAGE};FORGEBAY_SCCS_DIR=${FORGEBAY_SCCS_DIR}")
  forgebay_test_properties(unit/${name})
endfunction()

# Every tests/**/test_*.py is one ctest entry, run with Debian's pytest against the staged tree.
function(forgebay_register_pytests)
  file(GLOB_RECURSE pytests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/test_*.py)
  foreach(t IN LISTS pytests)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${t})
    string(REGEX REPLACE "\\.py$" "" tname ${rel})
    add_test(NAME py/${tname}
      COMMAND ${FORGEBAY_PYTHON} -m pytest -q -p no:cacheprovider ${t}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests)
    set_tests_properties(py/${tname} PROPERTIES
      ENVIRONMENT "FORGEBAY_STAGE=${FORGEBAY_STAGE};FORGEBAY_BUILD=${CMAKE_BINARY_DIR};FORGEBAY_SCCS_DIR=${FORGEBAY_SCCS_DIR}")
    forgebay_test_properties(py/${tname})
    # the real programs fetch their sources through a package registry (npm, apt-get source) once
    # per build tree: `ctest -LE realprog`
    if(rel MATCHES "^realprog/")
      set_property(TEST py/${tname} APPEND PROPERTY LABELS realprog)
    endif()
  endforeach()
endfunction()

# Every tests/test_*.cpp of the current directory is a GoogleTest binary PREFIX_<name>; with
# XVFB each runs under its own X server (forgebay_gtest).
function(forgebay_gtest_dir prefix)
  cmake_parse_arguments(T "XVFB" "" "LIBS" ${ARGN})
  set(xvfb)
  if(T_XVFB)
    set(xvfb XVFB)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_*.cpp)
  foreach(t IN LISTS tests)
    get_filename_component(stem ${t} NAME_WE)
    string(REGEX REPLACE "^test_" "" stem ${stem})
    forgebay_gtest(${prefix}_${stem} ${xvfb} SOURCES ${t} LIBS ${T_LIBS})
  endforeach()
endfunction()

# A program's app-defaults file, staged as stage/forgebay/lib/locale/C/app-defaults/non-CDE/<CLASS>
# (the C-locale element of the search path that DwSetResourceFilePath builds from the run
# directory). FILE is relative to the current source directory.
set(FORGEBAY_APP_DEFAULTS ${FORGEBAY_LOCALE}/C/app-defaults/non-CDE)
file(MAKE_DIRECTORY ${FORGEBAY_APP_DEFAULTS})
function(forgebay_app_defaults class file)
  set(src ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  set(out ${FORGEBAY_APP_DEFAULTS}/${class})
  add_custom_command(OUTPUT ${out} COMMAND ${CMAKE_COMMAND} -E copy ${src} ${out} DEPENDS ${src}
    COMMENT "Staging app-defaults ${class}")
  add_custom_target(app_defaults_${class} ALL DEPENDS ${out})
endfunction()

# A numerical library object: the sources compiled without the C++ run time's exceptions and
# type information and merged by `ld -r` into one relocatable object stage/lib/numlib/<name>.o.
# Local symbols are discarded (-x), so static and anonymous-namespace helpers leave no names.
# Tests and benchmarks link it through the interface library numlib_<name>, which depends on the
# staging step.
set(FORGEBAY_NUMLIB ${FORGEBAY_LIB}/numlib)
file(MAKE_DIRECTORY ${FORGEBAY_NUMLIB})
function(forgebay_numlib_object name)
  cmake_parse_arguments(N "" "" "SOURCES;INCLUDES;OPTIONS" ${ARGN})
  set(objs numlib_${name}_objs)
  add_library(${objs} OBJECT ${N_SOURCES})
  target_compile_options(${objs} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>
    -fno-asynchronous-unwind-tables ${N_OPTIONS})
  if(N_INCLUDES)
    target_include_directories(${objs} PRIVATE ${N_INCLUDES})
  endif()
  set(out ${FORGEBAY_NUMLIB}/${name}.o)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_LINKER} -r -x -o ${out} $<TARGET_OBJECTS:${objs}>
    DEPENDS $<TARGET_OBJECTS:${objs}> ${objs}
    COMMAND_EXPAND_LISTS
    COMMENT "Staging numlib object ${name}.o")
  add_custom_target(numlib_${name}_stage ALL DEPENDS ${out})
  add_library(numlib_${name} INTERFACE)
  target_link_libraries(numlib_${name} INTERFACE ${out})
  add_dependencies(numlib_${name} numlib_${name}_stage)
  set_property(GLOBAL APPEND PROPERTY FORGEBAY_NUMLIB_OBJECTS ${name})
endfunction()

# The libFuzzer targets (clang; scripts/fuzz configures a build of its own with FORGEBAY_FUZZ and
# runs one of them). forgebay_fuzz_target(NAME SOURCES ... LIBS ... [SEEDS source]) adds NAME,
# and NAME_seeds, the program that writes its seed corpus, where that is built for fuzzing only.
option(FORGEBAY_FUZZ "Build the libFuzzer targets (clang)" OFF)
function(forgebay_fuzz_target name)
  cmake_parse_arguments(F "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  if(NOT FORGEBAY_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(F_SEEDS)
    add_executable(${name}_seeds ${F_SEEDS})
    target_link_libraries(${name}_seeds PRIVATE ${F_LIBS})
  endif()
endfunction()

# Called once every area is added: the target sanitize_binaries builds what the sanitizer step
# needs in one parallel build (an entry unit/NAME runs the target NAME where there is one).
function(forgebay_sanitize_target)
  get_property(binaries GLOBAL PROPERTY FORGEBAY_SANITIZE_BINARIES)
  add_custom_target(sanitize_binaries)
  foreach(t IN LISTS binaries FORGEBAY_SANITIZE_PROGRAMS)
    if(TARGET ${t})
      add_dependencies(sanitize_binaries ${t})
    endif()
  endforeach()
endfunction()

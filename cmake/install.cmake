# Installation: headers, both libraries, the Fortran module, a CMake package
# (cvb::cvb, cvb::cvbhost) and pkg-config files.
include(CMakePackageConfigHelpers)

# The Fortran module, compiled so that gfortran users can `use cvb`.
add_library(cvb_fortran_module OBJECT ${PROJECT_SOURCE_DIR}/include/cvb/cvb.f90)
set_target_properties(cvb_fortran_module PROPERTIES
  Fortran_MODULE_DIRECTORY ${PROJECT_BINARY_DIR}/fortran_modules)

# The loop's module (cvb_loop) has procedures of its own (the texts as
# Fortran strings): a small library, libcvbloopf, that `pkg-config cvbloop`
# names first so that Fortran programs link with the same line.
add_library(cvbloopf STATIC ${PROJECT_SOURCE_DIR}/include/cvb/loop.f90)
set_target_properties(cvbloopf PROPERTIES Fortran_MODULE_DIRECTORY ${PROJECT_BINARY_DIR}/fortran_modules)
target_link_libraries(cvbloopf PUBLIC cvbloop)
target_include_directories(cvbloopf PUBLIC $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/fortran_modules>
                           $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/cvb/fortran>)
add_library(cvb::cvbloopf ALIAS cvbloopf)

install(FILES include/cvb/cvb.h include/cvb/host.h include/cvb/block_layout.h include/cvb/refhost.h include/cvb/cvb.f90
              include/cvb/converge.hpp include/cvb/optimize.hpp include/cvb/words.hpp include/cvb/loop.h include/cvb/loop.f90
              ${PROJECT_BINARY_DIR}/include/cvb/version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/cvb)
# The compiled module goes in a folder of its own, which the pkg-config
# flags and the CMake targets put on the include path: gfortran looks for
# modules there, and nothing else in it can shadow a C header. A .mod file
# fits only compilers that read its module format (its first line says
# which); other compilers compile include/cvb/cvb.f90 themselves.
install(FILES ${PROJECT_BINARY_DIR}/fortran_modules/cvb.mod ${PROJECT_BINARY_DIR}/fortran_modules/cvb_loop.mod
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/cvb/fortran OPTIONAL)
target_include_directories(cvb INTERFACE
  $<INSTALL_INTERFACE:$<$<COMPILE_LANGUAGE:Fortran>:$<INSTALL_PREFIX>/${CMAKE_INSTALL_INCLUDEDIR}/cvb/fortran>>)
# converge.hpp is C++20 (std::span): a consumer of the loop library needs it
# too, whatever its own default.
target_compile_features(cvbloop INTERFACE cxx_std_20)
# What a program needs to link the static libraries, whatever its own
# language and whatever the order it names the targets in:
# - the C++ run time (and libm) where a C or Fortran compiler links, and
#   gfortran's where a C or C++ compiler links libcvbloopf;
# - the reference host after libcvb, whose host calls it answers: a
#   program that names cvb::cvbhost before cvb::cvb (or cvb::cvbloop
#   cvb::cvbhost cvb::cvb) gets the host's archive once more after the
#   library. libcvb itself names no host, so that another host can take
#   the reference host's place.
target_link_libraries(cvb INTERFACE $<$<NOT:$<LINK_LANGUAGE:CXX>>:stdc++> $<$<NOT:$<LINK_LANGUAGE:CXX>>:m>)
#   What the members taken the second time call follows them again, as
#   files (a target would not be named twice).
target_link_libraries(
  cvbhost INTERFACE cvb $<BUILD_INTERFACE:$<TARGET_FILE:cvbhost>>
  $<INSTALL_INTERFACE:$<INSTALL_PREFIX>/${CMAKE_INSTALL_LIBDIR}/${CMAKE_STATIC_LIBRARY_PREFIX}cvbhost${CMAKE_STATIC_LIBRARY_SUFFIX}>
  ${LAPACK_LIBRARIES} ${CLP_LINK_LIBRARIES} $<$<NOT:$<LINK_LANGUAGE:CXX>>:stdc++> $<$<NOT:$<LINK_LANGUAGE:CXX>>:m>)
target_link_libraries(cvbloopf INTERFACE $<$<NOT:$<LINK_LANGUAGE:Fortran>>:gfortran>)
install(TARGETS cvb cvbhost cvbloop cvbloopf cvbrun EXPORT cvbTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# cvbrun's own static pieces are not installed; the warnings target is
# exported only as an empty interface dependency.
install(TARGETS cvb_warnings cvb_includes EXPORT cvbTargets)
install(EXPORT cvbTargets NAMESPACE cvb:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/cvb)

configure_package_config_file(cmake/cvbConfig.cmake.in ${PROJECT_BINARY_DIR}/cvbConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/cvb)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cvbConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/cvbConfig.cmake ${PROJECT_BINARY_DIR}/cvbConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/cvb)

# pkg-config (relocatable: the prefix is found from the .pc file): cvb.pc is the library alone; cvbhost.pc adds the reference
# host and what both link (the C++ run time, LAPACK, BLAS, gfortran; CLP through Requires).
if(CVB_LAPACK_FROM STREQUAL "OpenBLAS")
  set(CVB_PC_LAPACK "-lopenblas -lgfortran")
else()
  set(CVB_PC_LAPACK "-llapack -lblas -lgfortran")
endif()
file(RELATIVE_PATH CVB_PC_UP "/p/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/p")
configure_file(cmake/cvb.pc.in ${PROJECT_BINARY_DIR}/cvb.pc @ONLY)
configure_file(cmake/cvbhost.pc.in ${PROJECT_BINARY_DIR}/cvbhost.pc @ONLY)
configure_file(cmake/cvbloop.pc.in ${PROJECT_BINARY_DIR}/cvbloop.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/cvb.pc ${PROJECT_BINARY_DIR}/cvbhost.pc ${PROJECT_BINARY_DIR}/cvbloop.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# What a user reads: the documents, the examples, the README.
# The documents keep their folder, so that the README's links hold.
install(DIRECTORY docs DESTINATION ${CMAKE_INSTALL_DOCDIR} FILES_MATCHING PATTERN "*.md")
install(DIRECTORY examples DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Raw-mouse event streams, from kernel events to the window procedure (needs libevdev,
# whose event gathering the host builds only where it is present).
pkg_check_modules(FUZZ_LIBEVDEV IMPORTED_TARGET libevdev)
if(FUZZ_LIBEVDEV_FOUND)
  quola_add_fuzzer(raw_mouse ${CMAKE_CURRENT_SOURCE_DIR}/raw_mouse_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/corpus/raw_mouse)
endif()

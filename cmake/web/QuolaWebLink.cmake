# quola_web_link_options(target): the link options of a game's page, on an interface
# target the pages link. Measured with Debian's emscripten 3.1.6:
# - ASYNCIFY: the frame loop blocks as on the desktop; its sleeps return to the browser.
# - LEGACY_GL_EMULATION: the OpenGL back-end's 1.1 calls on WebGL 1 (GL_FFP_ONLY draws
#   wrong blends).
# - EXIT_RUNTIME: the host's exit status reaches the page (its title).
# - IDBFS: the per-user folder on IndexedDB.
# - autoResumeAudioContext and dynCall: SDL's audio needs them and does not ask for them.
# - MINIFY_HTML=0: Debian's htmlmin fails on the page otherwise.
function(quola_web_link_options target)
  target_link_options(${target} INTERFACE
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sLEGACY_GL_EMULATION -lGL -sALLOW_MEMORY_GROWTH=1
    -sEXIT_RUNTIME=1 -sFORCE_FILESYSTEM=1 -lidbfs.js -sMINIFY_HTML=0 -sENVIRONMENT=web
    # From a file: CMake's link scripts cannot pass a '$' through.
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_FUNCTION_LIST_DIR}/library_funcs.json")
endfunction()

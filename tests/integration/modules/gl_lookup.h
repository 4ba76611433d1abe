/* The system OpenGL library's own entry points for test modules that read the frame
   back behind the engine's back (gl_lookup_posix.c, gl_lookup_win.c). The functions use the
   library's calling convention: declare their pointer types with APIENTRY from GL/gl.h. */
#ifndef QUOLA_TESTS_GL_LOOKUP_H
#define QUOLA_TESTS_GL_LOOKUP_H

/* The address of name in the system OpenGL library (loaded if need be), or NULL. */
void* TestGlFunction(const char* name);

#endif

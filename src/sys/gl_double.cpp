// The OpenGL test double: once the real library is bound, the entries that report the
// implementation (strings, the maximum texture size, queries it refuses, errors after a
// texture image) are wrapped so that chosen answers come back; every other call reaches
// the real OpenGL.
#include "sys/gl.h"

#include <algorithm>

namespace {

// Puts chosen answers in front of a few OpenGL entries for tests. SysGlApplyDouble saves the bound
// table in double_state.real and then replaces four entries with wrappers. Each wrapper asks for
// the current double on its own call, or looks at the pending error, and otherwise forwards to the
// saved entry. A failure simulated by one wrapper is left in pending_error, where the next
// glGetError call picks it up.
struct DoubleState {
    GlEntryPoints real;          // the entries before wrapping
    GLenum pending_error = GL_NO_ERROR;
};
DoubleState double_state;

const GLubyte* AsBytes(const char* text) { return reinterpret_cast<const GLubyte*>(text); }

const GLubyte* GLAPIENTRY DoubleGetString(GLenum name) {
    const GlDouble* d = SysGlCurrentDouble();
    if (d) {
        if (name == GL_VENDOR && d->vendor) return AsBytes(d->vendor);
        if (name == GL_RENDERER && d->renderer) return AsBytes(d->renderer);
        if (name == GL_VERSION && d->version) return AsBytes(d->version);
        if (name == GL_EXTENSIONS) {
            if (d->no_extensions) return nullptr;
            if (d->extensions) return AsBytes(d->extensions);
        }
    }
    // Reached with no double, or when the double leaves this string null; a null entry in the
    // saved table gives a null string.
    return double_state.real.glGetString ? double_state.real.glGetString(name) : nullptr;
}

void GLAPIENTRY DoubleGetIntegerv(GLenum name, GLint* value) {
    const GlDouble* d = SysGlCurrentDouble();
    // A negative max_texture_size means no override, while 0 is a real answer. This test comes
    // before the refused queries, so an override wins over a refusal of the same name.
    if (d && name == GL_MAX_TEXTURE_SIZE && d->max_texture_size >= 0) {
        *value = d->max_texture_size;
        return;
    }
    if (d && std::find(d->refused_queries.begin(), d->refused_queries.end(), name) != d->refused_queries.end()) {
        // As with a real GL error, value is left untouched; the caller learns of the refusal
        // through glGetError.
        double_state.pending_error = GL_INVALID_ENUM;
        return;
    }
    if (double_state.real.glGetIntegerv) double_state.real.glGetIntegerv(name, value);
}

void GLAPIENTRY DoubleTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height,
                                 GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    const GlDouble* d = SysGlCurrentDouble();
    // Both sides must reach 1024: 1024x1024 fails, 2048x512 goes through to the real call.
    if (d && d->fail_large_textures && width >= 1024 && height >= 1024) {
        double_state.pending_error = GL_OUT_OF_MEMORY;
        return;
    }
    if (double_state.real.glTexImage2D)
        double_state.real.glTexImage2D(target, level, internal_format, width, height, border, format, type, pixels);
}

GLenum GLAPIENTRY DoubleGetError() {
    // The simulated error is handed out once and before any real one, which stays in OpenGL for
    // the next call.
    if (double_state.pending_error != GL_NO_ERROR) {
        const GLenum e = double_state.pending_error;
        double_state.pending_error = GL_NO_ERROR;
        return e;
    }
    return double_state.real.glGetError ? double_state.real.glGetError() : GL_NO_ERROR;
}

}  // namespace

void SysGlApplyDouble(GlEntryPoints& table) {
    // The copy must come before the entries are replaced, and table must not hold the wrappers
    // already, or they would forward to themselves.
    double_state.real = table;
    double_state.pending_error = GL_NO_ERROR;
    table.glGetString = DoubleGetString;
    table.glGetIntegerv = DoubleGetIntegerv;
    table.glTexImage2D = DoubleTexImage2D;
    table.glGetError = DoubleGetError;
}

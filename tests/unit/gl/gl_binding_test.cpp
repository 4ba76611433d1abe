// Binding the system OpenGL library: every 1.1 entry point by name, the empty table after
// unbinding, guarded calls of empty entries, and detection.
#include <gtest/gtest.h>

#include "gl/gl_backend.h"
#include "gl_test_support.h"
#include "sys/gl.h"

namespace {

TEST(GlBinding, BindsEvery11EntryPointAndUnbindingEmptiesTheTable) {
    ASSERT_TRUE(SysGlBind(kGlLibraryName));
    EXPECT_TRUE(SysGlBound());
    EXPECT_EQ(SysGlBoundEntryCount(), kGl11EntryPoints);
    EXPECT_NE(gl_entry_points.glAccum, nullptr);
    EXPECT_NE(gl_entry_points.glViewport, nullptr);
    gl_entry_points.glActiveTextureARB = reinterpret_cast<decltype(gl_entry_points.glActiveTextureARB)>(&SysGlUnbind);
    SysGlUnbind();
    EXPECT_FALSE(SysGlBound());
    EXPECT_EQ(SysGlBoundEntryCount(), 0);
    EXPECT_EQ(gl_entry_points.glActiveTextureARB, nullptr) << "extension entries are emptied too";
}

TEST(GlBinding, MissingLibraryBindsNothing) {
    EXPECT_FALSE(SysGlBind("libquola-no-such-gl.so.1"));
    EXPECT_FALSE(SysGlBound());
    EXPECT_EQ(SysGlBoundEntryCount(), 0);
}

TEST(GlBinding, EmptyEntriesAreNeverCalled) {
    SysGlUnbind();
    // Every guarded call of an empty entry does nothing and answers zero.
    gl::Begin(GL_QUADS);
    gl::Vertex2f(1.0f, 2.0f);
    gl::End();
    gl::ActiveTextureARB(GL_TEXTURE1_ARB);
    GLint value = 7;
    gl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(gl::GetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(gl::GetString(GL_VENDOR), nullptr);
    EXPECT_EQ(gl::IsEnabled(GL_BLEND), GL_FALSE);
    EXPECT_EQ(gl::CheckFramebufferStatus(GL_FRAMEBUFFER), 0u);
}

TEST(GlBinding, DetectionLoadsAndUnloadsTheLibrary) {
    gltest::ResetAll();
    EXPECT_TRUE(DetectOpenGL());
    EXPECT_FALSE(SysGlBound()) << "detection leaves nothing bound";
    GlDouble stand_in;
    stand_in.fail_library = true;
    SysGlSetDouble(&stand_in);
    EXPECT_FALSE(DetectOpenGL());
    SysGlSetDouble(nullptr);
}

}  // namespace

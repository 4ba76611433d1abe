// Internal pieces of the bitmap table shared by the loaders: name comparison, the
// file loader and the sequence branch of LoadBitmap.
#pragma once
#include <cstdint>
#include <cstdio>

#include "quola/bitmap.h"

// The name given to bitmaps created without one: the record is in use but no
// search ever finds it.
extern char kUnnamedBitmap[];

// True when the record's name equals name (exact, case-sensitive); unnamed never matches.
bool BitmapNameIs(const Bitmap& record, const char* name);
// Owned copy of a name (null stays null).
char* CopyName(const char* name);
void FreeBitmapName(Bitmap& record);

// Fills the record named name from the image at path, name already resolved against the
// resource base (ResolvePath; the pak member first). A null path (the name did not
// resolve) is a failed load.
void LoadBitmapFile(Bitmap* record, const char* name, const char* path, bool quiet);
// Hands codec pixels back (null is ignored).
void ReleaseFramePixels(Bitmap& frame);

// The sequence branch of LoadBitmap: the record is taken and cleared.
void LoadNumberedSequence(Bitmap* record, const char* name, const char* path);
void LoadSequenceDescription(Bitmap* record, const char* name, const char* path);

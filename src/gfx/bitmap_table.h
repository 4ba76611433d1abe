// Internal pieces of the bitmap table shared by the loaders: name comparison, the
// file loader, the existence test and the sequence branch of LoadBitmap.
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

// Fills the record from the image file name (resource base + name; pak member first).
void LoadBitmapFile(Bitmap* record, const char* name, bool quiet);
// Whether the resolved path exists in the open pak or on disk.
bool ResourceExists(const char* path);
// Hands codec pixels back (null is ignored).
void ReleaseFramePixels(Bitmap& frame);

// The sequence branch of LoadBitmap: the record is taken and cleared.
void LoadNumberedSequence(Bitmap* record, const char* name, const char* path);
void LoadSequenceDescription(Bitmap* record, const char* name, const char* path);

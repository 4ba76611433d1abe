/* UserFiles: the per-user folder of a game for its saves and settings, and file
   operations on it that never leave a half-written file behind.
   Obtain the table with GetInterface("UserFiles", "GetInterface").
   The folder is $XDG_DATA_HOME/quola/<folder>/ ($HOME/.local/share when
   XDG_DATA_HOME is unset or not absolute; %APPDATA%\quola\ on Windows), one per exact
   game name: a name of only ASCII letters, digits, '-', '_' and '.' (no leading dot) is
   <folder> itself; any other has every other byte (and a leading dot) turned into '_',
   then '~' and 8 hex digits of a hash of the exact name. Saves in the folder of the
   older mapping (without the hash) move there once. No operation follows a link inside
   the folder.
   A NAME is relative to that folder: parts separated by '/', none empty, none starting
   with '.', no '\\' and no control characters ("save1.dat", "slots/2.sav"). A refused
   name fails the call with a log line. Every operation runs on the main thread. */
#ifndef QUOLA_USERFILES_H
#define QUOLA_USERFILES_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QUOLA_USERFILES_VERSION 1

typedef struct UserFilesInterface {
    int32_t version; /* QUOLA_USERFILES_VERSION */
    /* The folder, ending in '/', created on first use; null when it cannot be created (logged); valid for the run */
    const char* (*GetUserDirectory)(void);
    /* Opens NAME for reading ("rb"), regular files only; null when missing or refused; size_out (may be null) gets its bytes, 0 when null is returned */
    FILE* (*OpenUserFile)(const char* name, int32_t* size_out);
    /* Closes a stream from OpenUserFile; null is ignored */
    void (*CloseUserFile)(FILE* stream);
    /* Reads NAME whole into buffer when it fits in capacity bytes; returns its size (larger than capacity: nothing read), -1 when missing or refused */
    int32_t (*ReadUserFile)(const char* name, void* buffer, int32_t capacity);
    /* Replaces NAME with size bytes: temporary file, flush to disk, rename; missing sub-folders are created; on false the old file is untouched */
    uint8_t (*WriteUserFile)(const char* name, const void* data, int32_t size);
    /* Renames FROM to TO inside the folder, replacing TO atomically; false when FROM is missing or a name is refused */
    uint8_t (*RenameUserFile)(const char* from, const char* to);
    /* Removes NAME; true when it is gone afterwards (also when it never existed) */
    uint8_t (*DeleteUserFile)(const char* name);
} UserFilesInterface;

#ifdef __cplusplus
}
#endif
#endif

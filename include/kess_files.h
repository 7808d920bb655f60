// Files and directories: line and field readers over stdio streams, number
// blocks stored as text, header tests, directory creation, the writable-
// directory test, stat queries and advisory file locks.
//
// Readers return the number of characters stored plus 1 (an empty field gives
// 1), or 0 when the stream ended before anything could be read. They always
// consume a whole field: characters beyond the limit are read and dropped.
#pragma once

#include <cstdint>
#include <cstdio>

#include "buffer.h"

// ---------------------------------------------------------------- readers

// One line: ends at EOF, NUL, LF or CR (consumed, not stored). A CR LF pair
// therefore reads as a line followed by an empty line. Stores at most size-1
// characters and warns when that many were stored. EOF before any character
// returns 0 and leaves out untouched.
int fget_line(FILE* f, char* out, int size);

// The word after the next "#": ends at EOF, TAB, LF, CR or blank.
int fget_tag(FILE* f, char* out, int size);

// Text up to EOF, NUL or ";" (after NUL or ";" one more character is skipped).
int fget_long(FILE* f, char* out, int size);

// Skips one character, then reads up to ";" or EOF, at most 3999 characters,
// then skips one more character. out must hold kess_semi_string_size bytes.
constexpr int kess_semi_string_size = 4000;
int fget_semi_string(FILE* f, char* out);

// The rest of the line after the next "#": ends at EOF, LF or CR; a NUL is
// stored like any character. Stores at most size-1 characters.
int fget_pound_string(FILE* f, char* out, int size);

// Text ended by a "~" that is followed by anything but "~" or a letter A-Z
// (that character is consumed too); "~~" and "~A".."~Z" are kept as they are.
// Stores at most 3991 characters: out must hold kess_tilde_string_size bytes.
constexpr int kess_tilde_string_size = 3992;
int fget_tilde_string(FILE* f, char* out);

// ---------------------------------------------------------------- headers

// 1 when header is a prefix of text (case-sensitive); 0 when either is null.
int file_header_cmp(const char* text, const char* header);
// The same against the next line of the stream (read into 2048 bytes).
int file_header_cmp(FILE* f, const char* header);

// ---------------------------------------------------------------- number blocks

typedef int32_t fblock[12];
typedef double dblock[12];

// Up to 12 numbers from the rest of the current line; the entries not filled
// are 0. Returns how many numbers were read.
int fget_block(FILE* f, fblock* out);
int fget_dblock(FILE* f, dblock* out);

// Writes values in rows of 10 ("<name><row> v v v ...\n"), then an empty line.
void file_array_write(FILE* f, const char* name, int* values, int count);
void file_array_write(FILE* f, const char* name, char* values, int count);

// Reads one row written by file_array_write: row_text is the text after the
// name (the row number). 1 when the row lies inside values.
int file_array_read(FILE* f, const char* row_text, int* values, int count);
int file_array_read(FILE* f, const char* row_text, char* values, int count);

// ---------------------------------------------------------------- directories

// Creates every directory named in path up to its last separator ("/" or "\").
// The text after the last separator is not created: a directory path must end
// with "/". On failure the failing path is appended to failed_path (if given).
int kess_recursive_mkdir(const char* path, int mode, Buffer* failed_path);

// 1 when path exists or could be created and a file can be created in it.
int kess_create_and_check_writeable_directory(const char* path, int mode, Buffer* failed_path);

char* kess_getcwd(char* buffer, int size);
int kess_chdir(const char* path);
int kess_file_unlink(const char* path);

// ---------------------------------------------------------------- durability

// Makes the data of the file at path reach the disk (fsync); 1 on success.
int kess_file_sync_data(const char* path);
// Makes the entries of the folder holding path reach the disk, so that a
// file just created or renamed there survives a crash. 1 on success, and
// also on a file system that cannot sync a folder (nothing more can be done).
int kess_sync_folder_of(const char* path);

// ---------------------------------------------------------------- queries

struct kess_file_stat_info {
  int is_directory;
  int is_regular_file;
  int64_t size;
  int64_t modification_time;  // seconds since the epoch
};

int kess_filename_in_use(const char* path);
int kess_filename_is_directory(const char* path);
int kess_filename_is_regular_file(const char* path);
int kess_filename_get_file_info(const char* path, kess_file_stat_info* info);

// ---------------------------------------------------------------- locks

// Takes an exclusive advisory lock on path (created 0600 when missing) without
// waiting. Returns the lock's descriptor, or -1 when the file cannot be opened
// or another process holds the lock. Within one process a second lock on the
// same file succeeds, and closing any descriptor of it drops the lock.
int kess_try_get_file_lock(const char* path);
// Unlocks and closes; 0 for a negative descriptor, else 1 when the unlock worked.
int kess_release_file_lock(int descriptor);

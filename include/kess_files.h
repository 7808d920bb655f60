// Files and directories: recursive creation and the writable-directory test.
#pragma once

#include "buffer.h"

// Creates every directory named in path up to its last separator ("/" or "\").
// The text after the last separator is not created: a directory path must end
// with "/". On failure the failing path is appended to failed_path (if given).
int kess_recursive_mkdir(const char* path, int mode, Buffer* failed_path);

// 1 when path exists or could be created and a file can be created in it.
int kess_create_and_check_writeable_directory(const char* path, int mode, Buffer* failed_path);

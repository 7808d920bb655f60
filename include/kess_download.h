// A process-wide queue of single-file downloads from the game's web host into
// the configuration directory, served one at a time, oldest first, by a worker
// thread. Each request has an optional completion callback (status 0 success,
// 1 failure) and an optional whole-percent progress callback; both run in the
// worker thread.
//
// Paths are the caller's: url_path is the path on the web host without its
// leading "/", destination a path relative to the configuration directory
// (null: the same as url_path). A destination that would leave that directory
// (absolute, or with a "." or ".." component) fails with status 1.
#pragma once

#include <pthread.h>

#include "kess_thread.h"

struct download_item {
  char url_path[1000];
  char destination[1000];
  download_item* next;
  void (*done_callback)(void* user, int status);
  void (*progress_callback)(void* user, int percent);
  void* user;
  int last_percent;
};

class kess_download {
 public:
  // The singleton, created (with its worker thread) on first use.
  static kess_download* Instance();
  // Starts a worker of its own; such a queue is never destroyed.
  kess_download();
  kess_download(const kess_download&) = delete;
  kess_download& operator=(const kess_download&) = delete;

  int queue_download(const char* url_path, void (*done)(void*, int), void (*progress)(void*, int), void* user,
                     const char* destination);

  static int http_download_thread(void* self);
  download_item* dequeue_next();
  static int http_download_single(download_item* item);
  static void download_progress_callback(void* item, int received, int expected);

  static kess_download* instance;
  download_item* queue = nullptr;
  pthread_mutex_t mutex;
  kess_thread_blocker wakeup;
};

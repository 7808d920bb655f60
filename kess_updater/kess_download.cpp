// The download queue and its worker.
#include "kess_download.h"

#include <mutex>

#include "buffer.h"
#include "kess_config_dir.h"
#include "kess_debug_log.h"
#include "kess_files.h"
#include "kess_http_downloader.h"
#include "kess_manifest.h"
#include "kess_string.h"
#include "kess_updater_connection.h"

// The one queue object; Instance creates it on first use and the shown code never deletes it.
kess_download* kess_download::instance = nullptr;

// std::call_once lets several threads ask for the queue at the same moment and still get exactly
// one object, shared by every caller.
kess_download* kess_download::Instance() {
  static std::once_flag once;
  std::call_once(once, [] { instance = new kess_download; });
  return instance;
}

// The mutex is initialised before the worker starts because the worker and queue_download both
// lock it. If the thread cannot be created, only a log line is written.
kess_download::kess_download() {
  pthread_mutex_init(&mutex, nullptr);
  if (!kess_thread_create("kess_download thread", &http_download_thread, this))
    KESS_LOG(1, "Error in kess_download::kess_download(), unable to create new thread?\n");
}

// A null url becomes the empty string and a null destination reuses the url path. Each item is
// pushed on the head of the list under the mutex, then the worker is woken. The result is always
// 1.
int kess_download::queue_download(const char* url_path, void (*done)(void*, int), void (*progress)(void*, int),
                                  void* user, const char* destination) {
  if (!url_path) url_path = "";
  if (!destination) destination = url_path;
  KESS_LOG(2, "kess_download::queue_download() - adding '%s', dest filename '%s'.\n", url_path, destination);
  auto* item = new download_item;
  safe_strcpy(item->url_path, url_path, sizeof item->url_path);
  safe_strcpy(item->destination, destination, sizeof item->destination);
  item->done_callback = done;
  item->progress_callback = progress;
  item->user = user;
  item->last_percent = -1;
  pthread_mutex_lock(&mutex);
  item->next = queue;
  queue = item;
  pthread_mutex_unlock(&mutex);
  wakeup.unblock_thread();
  return 1;
}

// The loop never returns. Each wake takes at most one item. The status given to done_callback is 0
// on success and 1 on failure. The item is deleted right after the callback, so no callback may
// keep the pointer.
int kess_download::http_download_thread(void* self) {
  auto* q = static_cast<kess_download*>(self);
  for (;;) {
    q->wakeup.block_wait();
    download_item* item = q->dequeue_next();
    if (!item) continue;
    const int status = http_download_single(item);
    if (item->done_callback) item->done_callback(item->user, status);
    delete item;
  }
}

// queue_download pushes at the head, so the oldest item sits at the tail and detaching it gives
// first-in, first-out order. For example, the list C->B->A yields A and leaves C->B. An empty list
// yields null.
download_item* kess_download::dequeue_next() {
  KESS_LOG(3, "kess_download::dequeue_next()\n");
  pthread_mutex_lock(&mutex);
  download_item** link = &queue;
  while (*link && (*link)->next) link = &(*link)->next;
  download_item* oldest = *link;
  if (oldest) *link = nullptr;
  pthread_mutex_unlock(&mutex);
  return oldest;
}

// The remote path is "/" + url_path and the local path is config directory + "/" + destination.
// The destination is refused (absolute, '.', '..', control bytes, backslash) before any directory
// is made for it.
int kess_download::http_download_single(download_item* item) {
  Buffer remote("/");
  remote.add(item->url_path);
  Buffer local(kess_client_get_config_directory_path());
  local.add("/");
  local.add(item->destination);
  if (kess_relative_path_refusal(item->destination) || !kess_recursive_mkdir(local.get_text(), 0700, nullptr)) {
    KESS_LOG(1, "kess_download::http_download_single() - bad path for  %s, aborting.\n", local.get_text());
    return 1;
  }
  kess_http_downloader downloader;
  downloader.progress_callback = &download_progress_callback;
  downloader.callback_context = item;
  const char* host = kess_updater_web_host();
  if (!kess_updater_set_connection(downloader, host)) {
    KESS_LOG(1, "kess_download::http_download_single() - unable to look up connection to '%s'.\n", host);
    return 1;
  }
  if (!downloader.download(host, remote.get_text(), local.get_text())) {
    KESS_LOG(1, "kess_download::http_download_single() - download failed for url '%s', file '%s'.\n",
             remote.get_text(), local.get_text());
    return 1;
  }
  return 0;
}

// The percentage is truncated from a double. For example, 512 of 2048 bytes gives 25. last_percent
// starts at -1, so the first 0% is reported and repeats are not. An expected size below 1 reports
// no percentage at all.
void kess_download::download_progress_callback(void* context, int received, int expected) {
  auto* item = static_cast<download_item*>(context);
  if (received == 0) {
    KESS_LOG(2, "kess_download::http_download_single() - opened destination file '%s' for download '%s'.\n",
             item->destination, item->url_path);
    KESS_LOG(3, "kess_download::http_download_single() - estimated download size %d bytes.\n", expected);
  }
  if (expected < 1) return;
  const int percent = int(double(received) * 100.0 / double(expected));
  if (percent == item->last_percent) return;
  KESS_LOG(3, "Downloader got %8d/%-8d bytes, (%d%%)\n", received, expected, percent);
  item->last_percent = percent;
  if (item->progress_callback) item->progress_callback(item->user, percent);
}

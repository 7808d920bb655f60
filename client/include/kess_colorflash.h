// Colour flashes: timed blends of a view's background colour started by the
// server ("colorflash" event data: "RRGGBB RRGGBB frames [RRGGBB frames]...").
//
// Whatever the server sends, what a view shows is held to safe limits, in
// animation frames (a flash advances one step per animation tick: 20 ms, so
// 50 frames a second; a late tick only slows the flashes down):
// - at most six changes (three flashes, a flash being a pair of opposing
//   changes) in any one second; a frame that would make another one keeps the
//   colour the frame before it showed instead. A view paints one colour a
//   frame, the last one worked out in it (each tag started in the frame, then
//   its tick): only that one is counted. Brightness (relative luminance) and
//   each of red, green and blue are watched on their own: one of them makes a
//   change when it moves from the extreme it reached since its last change
//   the other way by a tenth of its range (brightness) or by more than a
//   quarter of its 256 levels (a channel: 65 or more). A colour that makes
//   several at once makes one change; a fade one way makes at most one of
//   each;
// - no flash, nor any run of flashes, keeps the view away from its background
//   for more than ten seconds: a run ends when the view has rested at its
//   background (no flash alive) for a second; at ten seconds every flash ends
//   and new ones are refused until the view has rested for that second (the
//   second before takes at most five changes: the return to the background
//   may be the sixth);
// - one flash runs at most ten seconds of frames, its later steps unread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kess_color.h"

struct kess_colorflash_step {
  kess_color target;  // colour at the end of the step
  int duration;       // frames of the step; 0 or below reaches the target at once
  int done;           // frames of the step already shown
};

struct kess_colorflash_record {
  kess_color current;                       // colour at the start of the current step
  std::vector<kess_colorflash_step> steps;  // the steps in order
  size_t step;                              // the current step; steps.size() when finished
  int frames_left;                          // frames the flash may still show
  kess_colorflash_record* next;
};

// Six hexadecimal digits RRGGBB at the start of s; black (and a log line) when
// s holds fewer than six characters or a non-hex digit.
kess_color kess_color_from_hex_string(const char* s);

// Relative luminance of a colour (sRGB), 0 (black) to 10000 (white).
int kess_relative_luminance(const kess_color& c);

// The flashes alive on one view, newest first, and the limits on what the
// view shows. Frames are numbered by the caller's animation clock; the calls
// of one frame share its number.
class kess_colorflash_list {
 public:
  // More flashes than this at once: the oldest are dropped.
  static constexpr int max_alive = 16;
  static constexpr int frames_per_second = 50;
  // Changes in any one second: three flashes.
  static constexpr int max_changes_per_second = 6;
  // A change of brightness: a tenth of the range of relative luminance, from
  // the extreme reached since the last change in the other direction.
  static constexpr int change_threshold = 1000;
  // A change of colour: red, green or blue moving by more than a quarter of
  // its 256 levels, from the extreme that channel reached since its last
  // change in the other direction. The reverse-video background is a move of
  // 64 in each channel from black: no change.
  static constexpr int colour_change_threshold = 65;
  // The longest run of flashes, and the rest at the background that ends one.
  static constexpr int max_run_frames = 10 * frames_per_second;
  static constexpr int rest_frames = frames_per_second;
  // The frames one flash may show.
  static constexpr int max_flash_frames = max_run_frames;

  kess_colorflash_list() = default;
  ~kess_colorflash_list() { clear(); }
  kess_colorflash_list(const kess_colorflash_list&) = delete;
  kess_colorflash_list& operator=(const kess_colorflash_list&) = delete;

  // Starts a flash from the event's words in `frame`. Returns the number of
  // frames it runs (1 to max_flash_frames), or 0 when the words start nothing
  // or the view must rest first.
  int parse(const char* args, int64_t frame);
  // The colour the view shows in `frame`, advancing every flash by one step;
  // the base colour once nothing is blended and the limits allow it.
  kess_color calc(const kess_color& base, int64_t frame);
  // Ends every flash at once: the base colour, shown in `frame`.
  kess_color end_all(const kess_color& base, int64_t frame);
  // The view shows its base colour `base` from `frame` on (its first one, or
  // a change while no flash is busy).
  void note_background(const kess_color& base, int64_t frame);
  // True while a flash is alive or the view does not show its base colour:
  // calc must then run on every frame.
  bool busy() const { return head != nullptr || now.away; }
  bool empty() const { return head == nullptr; }
  int count() const;
  int step_count() const;
  // Drops every flash (the limits' memory stays).
  void clear();

 private:
  // One measure of what is shown (brightness, or a colour channel): the
  // direction of its last change (0: none yet) and the extreme reached since
  // it (the lowest and highest before the first).
  struct swing {
    int direction = 0;
    int extreme = 0, lowest = 0, highest = 0;

    void start(int value) { extreme = lowest = highest = value; }
    // +1 or -1 when `value` is a change up or down by `threshold` or more.
    int change_towards(int value, int threshold) const;
    // `value` shown: true when it is a change, which becomes the extreme.
    bool take(int value, int threshold);
  };

  // What the view has shown: the run of flashes it is in and its changes.
  // A frame may work out several colours (each tag started in it, then its
  // tick), but the view paints only the last: a colour is counted, and the
  // swings take it, only once a later frame begins. Until then each colour
  // worked out in the frame replaces the one before, and a held frame keeps
  // the colour the frame before it ended with.
  struct limits {
    bool started = false;               // the fields below hold something
    kess_color shown;                   // the colour of `shown_frame`, the latest worked out
    int64_t shown_frame = INT64_MIN / 4;
    bool counted = true;                // `shown` is counted in the swings and changes
    kess_color settled;                 // the colour the last finished frame ended with
    bool away = false;                  // shown differs from the base, or a flash is alive
    int64_t run_start = INT64_MIN / 4;  // the first frame of the run
    int64_t last_away = INT64_MIN / 4;  // the last frame of the run that was away
    swing swings[4];                    // brightness, then red, green and blue
    // The frames of the last changes, the oldest at `oldest_change`.
    int64_t changes_at[max_changes_per_second] = {INT64_MIN / 4, INT64_MIN / 4, INT64_MIN / 4,
                                                 INT64_MIN / 4, INT64_MIN / 4, INT64_MIN / 4};
    int oldest_change = 0;

    void start(const kess_color& colour);
    // Counts the colour of a frame before `frame`: that frame is over.
    void settle(int64_t frame);
    // True when `colour`, shown in place of the settled one, makes a change
    // (of either kind, in any channel).
    bool changes(const kess_color& colour) const;
    // True when a change may be shown in `frame`.
    bool room_for_change(int64_t frame) const;
    // `colour` is the colour of `frame` for now (the last one of it counts).
    void show(const kess_color& colour, int64_t frame);
  };

  static void delete_record(kess_colorflash_record* record);
  void drop_beyond_max_alive();
  kess_color blend_flashes(const kess_color& base);
  void begin_frame(const kess_color& base, int64_t frame);

  kess_colorflash_record* head = nullptr;
  std::vector<kess_colorflash_step> scratch;  // steps being read; its room is kept
  limits now;
};

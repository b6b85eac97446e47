// Key press to changed pixels, as the X server sees it: sends key presses through XTEST to the
// focused window and takes the time of the X server's damage reports on that window. A press's
// latency runs to the first report after it. Prints the median and the 99th percentile in ms.
// Usage: key_latency <window id> <presses> <gap ms> <keysym> [<keysym> ...]
//   The keysyms (hexadecimal, e.g. ff51 for Left) are sent in turn, <gap ms> apart from one
//   press to the next, whatever the window does meanwhile.
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <poll.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int replyWaitMs = 1000; // a press that shows nothing within this counts as lost

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

std::optional<xcb_keycode_t> keycodeOf(xcb_connection_t* c, xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> map(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr),
        &std::free);
    if (!map)
        return std::nullopt;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int per = map->keysyms_per_keycode;
    for (int k = 0; k < count; ++k)
        for (int s = 0; s < per; ++s)
            if (syms[k * per + s] == keysym)
                return static_cast<xcb_keycode_t>(setup->min_keycode + k);
    return std::nullopt;
}

// Reads the damage reports that have arrived, or waits for one until `until`; returns when each
// came. Every report is answered with a subtract, so the next change reports again.
std::vector<Clock::time_point> readDamage(xcb_connection_t* c, std::uint8_t damageEvent, xcb_damage_damage_t damage,
                                          Clock::time_point until) {
    std::vector<Clock::time_point> seen;
    while (true) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7F) == damageEvent) {
                seen.push_back(Clock::now());
                xcb_damage_subtract(c, damage, XCB_NONE, XCB_NONE);
                xcb_flush(c);
            }
            std::free(e);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0 || !seen.empty())
            return seen;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left));
    }
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: key_latency <window id> <presses> <gap ms> <keysym> [<keysym> ...]\n");
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    const int presses = std::atoi(argv[2]);
    const int gapMs = std::atoi(argv[3]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "key_latency: cannot connect to the X server\n");
        return 1;
    }
    std::vector<xcb_keycode_t> keys;
    for (int a = 4; a < argc; ++a) {
        const auto code = keycodeOf(c, static_cast<xcb_keysym_t>(std::strtoul(argv[a], nullptr, 16)));
        if (!code) {
            std::fprintf(stderr, "key_latency: no key for keysym %s\n", argv[a]);
            return 1;
        }
        keys.push_back(*code);
    }
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_damage_id);
    if (ext == nullptr || !ext->present) {
        std::fprintf(stderr, "key_latency: the X server has no DAMAGE extension\n");
        return 1;
    }
    std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    const xcb_damage_damage_t damage = xcb_generate_id(c);
    const auto damageEvent = static_cast<std::uint8_t>(ext->first_event + XCB_DAMAGE_NOTIFY);
    xcb_damage_create(c, damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    xcb_flush(c);
    readDamage(c, damageEvent, damage, Clock::now() + std::chrono::milliseconds(100)); // earlier changes

    // Presses go out on their schedule whatever the window does; the reports are collected in
    // between and matched afterwards: a press's latency runs to the first report after it.
    std::vector<Clock::time_point> sent;
    std::vector<Clock::time_point> shown;
    auto next = Clock::now();
    for (int k = 0; k < presses; ++k) {
        while (Clock::now() < next)
            for (const auto t : readDamage(c, damageEvent, damage, next))
                shown.push_back(t);
        const xcb_keycode_t key = keys[static_cast<std::size_t>(k) % keys.size()];
        sent.push_back(Clock::now());
        xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
        next = sent.back() + std::chrono::milliseconds(gapMs);
    }
    const auto end = Clock::now() + std::chrono::milliseconds(replyWaitMs);
    while (Clock::now() < end)
        for (const auto t : readDamage(c, damageEvent, damage, end))
            shown.push_back(t);

    std::vector<double> latencies;
    int lost = 0;
    for (const auto t : sent) {
        const auto after = std::lower_bound(shown.begin(), shown.end(), t);
        if (after == shown.end() || *after - t > std::chrono::milliseconds(replyWaitMs)) {
            ++lost;
            continue;
        }
        const std::chrono::duration<double, std::milli> took = *after - t;
        latencies.push_back(took.count());
    }
    std::printf("presses=%d shown=%zu lost=%d median_ms=%.3f p99_ms=%.3f\n", presses, latencies.size(), lost,
                percentile(latencies, 0.5), percentile(latencies, 0.99));
    xcb_disconnect(c);
    return 0;
}

/*
 * vpointer: a pointer device for the tests, driven from the command line through the
 * wlr-virtual-pointer-unstable-v1 protocol of a wlroots compositor (sway).
 *
 *   vpointer layout              prints the output layout box "X Y W H" (logical pixels)
 *   vpointer move X Y            moves the pointer to layout position X,Y
 *   vpointer click X Y [BUTTON]  moves there, then presses and releases BUTTON
 *   vpointer hold                keeps a pointer device on the seat until stdin reaches
 *                                end of file or SIGTERM / SIGINT arrives
 *
 * BUTTON is left (the default), right, middle or a Linux input code (272 ...).
 *
 * Coordinates are logical layout pixels, the ones `swaymsg -t get_tree` reports. An absolute
 * motion is mapped onto the whole layout box, so it is sent with the box's width and height
 * as its extent (learned from xdg-output) and lands exactly on the pixel asked for.
 *
 * The seat only announces a pointer while some pointer device exists, and a client creates its
 * wl_pointer only after that announcement: events of a device that comes and goes with one
 * command race that and get lost. `hold` keeps one device for the whole run.
 *
 * Every command ends with a round trip: when vpointer exits, the compositor has handled all
 * its requests and sent the resulting events to the client under the pointer.
 *
 * Exit status: 0 done, 2 bad arguments, 3 no connection, 4 protocol or output missing,
 * 5 connection lost.
 */
#define _POSIX_C_SOURCE 200809L
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

enum { BTN_LEFT = 0x110, BTN_RIGHT = 0x111, BTN_MIDDLE = 0x112 };

struct output {
    struct wl_output* wl;
    struct zxdg_output_v1* xdg;
    int32_t x, y, w, h; /* logical */
    int have_pos, have_size;
    struct output* next;
};

static struct wl_seat* seat;
static struct zwlr_virtual_pointer_manager_v1* manager;
static struct zxdg_output_manager_v1* xdg_output_manager;
static struct output* outputs;
static volatile sig_atomic_t stop_requested;

static void die(int code, const char* msg) {
    fprintf(stderr, "vpointer: %s\n", msg);
    exit(code);
}

static uint32_t now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint32_t)(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

static void xdg_logical_position(void* data, struct zxdg_output_v1* o, int32_t x, int32_t y) {
    (void)o;
    struct output* out = data;
    out->x = x;
    out->y = y;
    out->have_pos = 1;
}

static void xdg_logical_size(void* data, struct zxdg_output_v1* o, int32_t w, int32_t h) {
    (void)o;
    struct output* out = data;
    out->w = w;
    out->h = h;
    out->have_size = 1;
}

static void xdg_done(void* data, struct zxdg_output_v1* o) {
    (void)data;
    (void)o;
}

static void xdg_text(void* data, struct zxdg_output_v1* o, const char* text) {
    (void)data;
    (void)o;
    (void)text;
}

static const struct zxdg_output_v1_listener xdg_output_listener = {
    .logical_position = xdg_logical_position,
    .logical_size = xdg_logical_size,
    .done = xdg_done,
    .name = xdg_text,
    .description = xdg_text,
};

static void registry_global(void* data, struct wl_registry* reg, uint32_t name, const char* iface,
                            uint32_t version) {
    (void)data;
    if (strcmp(iface, wl_seat_interface.name) == 0 && !seat) {
        seat = wl_registry_bind(reg, name, &wl_seat_interface, 1);
    } else if (strcmp(iface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        manager = wl_registry_bind(reg, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    } else if (strcmp(iface, zxdg_output_manager_v1_interface.name) == 0) {
        xdg_output_manager =
            wl_registry_bind(reg, name, &zxdg_output_manager_v1_interface, version < 2 ? version : 2);
    } else if (strcmp(iface, wl_output_interface.name) == 0) {
        struct output* out = calloc(1, sizeof *out);
        if (!out)
            die(1, "out of memory");
        out->wl = wl_registry_bind(reg, name, &wl_output_interface, 1);
        out->next = outputs;
        outputs = out;
    }
}

static void registry_global_remove(void* data, struct wl_registry* reg, uint32_t name) {
    (void)data;
    (void)reg;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {
    .global = registry_global,
    .global_remove = registry_global_remove,
};

static int parse_int(const char* s, long max, long* out) {
    char* end;
    errno = 0;
    const long v = strtol(s, &end, 10);
    if (errno || end == s || *end || v < 0 || v > max)
        return -1;
    *out = v;
    return 0;
}

static uint32_t parse_button(const char* s) {
    long v;
    if (!s || strcmp(s, "left") == 0)
        return BTN_LEFT;
    if (strcmp(s, "right") == 0)
        return BTN_RIGHT;
    if (strcmp(s, "middle") == 0)
        return BTN_MIDDLE;
    if (parse_int(s, INT_MAX, &v) < 0)
        die(2, "bad button (left, right, middle or a Linux input code)");
    return (uint32_t)v;
}

static void roundtrip(struct wl_display* d) {
    if (wl_display_roundtrip(d) < 0)
        die(5, "lost the connection to the compositor");
}

static void usage(void) {
    fputs("usage: vpointer layout\n"
          "       vpointer move X Y\n"
          "       vpointer click X Y [left|right|middle|CODE]\n"
          "       vpointer hold\n",
          stderr);
    exit(2);
}

static void on_signal(int sig) {
    (void)sig;
    stop_requested = 1;
}

/* Keeps the device until stdin ends or a signal asks to stop, answering the compositor. */
static void hold(struct wl_display* display) {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigaction(SIGTERM, &sa, NULL);
    sigaction(SIGINT, &sa, NULL);
    const int fd = wl_display_get_fd(display);
    while (!stop_requested) {
        struct pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {fd, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (p[0].revents) {
            char buf[256];
            if (read(STDIN_FILENO, buf, sizeof buf) <= 0)
                break;
        }
        if (p[1].revents & (POLLERR | POLLHUP))
            die(5, "lost the connection to the compositor");
        if (p[1].revents && wl_display_dispatch(display) < 0)
            die(5, "lost the connection to the compositor");
    }
}

int main(int argc, char** argv) {
    if (argc < 2)
        usage();
    const char* cmd = argv[1];
    const int is_layout = strcmp(cmd, "layout") == 0;
    const int is_hold = strcmp(cmd, "hold") == 0;
    const int is_move = strcmp(cmd, "move") == 0;
    const int is_click = strcmp(cmd, "click") == 0;
    if ((is_layout || is_hold) && argc != 2)
        usage();
    if (is_move && argc != 4)
        usage();
    if (is_click && (argc < 4 || argc > 5))
        usage();
    if (!(is_layout || is_hold || is_move || is_click))
        usage();

    long px = 0, py = 0;
    if (argc >= 4 && (parse_int(argv[2], INT32_MAX, &px) < 0 || parse_int(argv[3], INT32_MAX, &py) < 0))
        die(2, "X and Y must be non-negative integers (logical layout pixels)");
    const uint32_t button = parse_button(argc == 5 ? argv[4] : NULL);

    struct wl_display* display = wl_display_connect(NULL);
    if (!display)
        die(3, "cannot connect to the Wayland display (WAYLAND_DISPLAY, XDG_RUNTIME_DIR)");
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    roundtrip(display);

    if (!manager)
        die(4, "the compositor does not offer zwlr_virtual_pointer_manager_v1");
    if (!xdg_output_manager)
        die(4, "the compositor does not offer zxdg_output_manager_v1");
    if (!outputs)
        die(4, "the compositor has no output");

    for (struct output* o = outputs; o; o = o->next) {
        o->xdg = zxdg_output_manager_v1_get_xdg_output(xdg_output_manager, o->wl);
        zxdg_output_v1_add_listener(o->xdg, &xdg_output_listener, o);
    }
    roundtrip(display);

    /* The layout box is the union of the outputs' logical boxes. */
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (struct output* o = outputs; o; o = o->next) {
        if (!o->have_pos || !o->have_size)
            die(4, "xdg-output did not report a logical position and size");
        x0 = o->x < x0 ? o->x : x0;
        y0 = o->y < y0 ? o->y : y0;
        x1 = o->x + o->w > x1 ? o->x + o->w : x1;
        y1 = o->y + o->h > y1 ? o->y + o->h : y1;
    }
    const int32_t width = x1 - x0, height = y1 - y0;
    if (width <= 0 || height <= 0)
        die(4, "empty output layout");

    if (is_layout) {
        printf("%d %d %d %d\n", x0, y0, width, height);
        wl_display_disconnect(display);
        return 0;
    }

    struct zwlr_virtual_pointer_v1* ptr =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    roundtrip(display);

    if (is_hold) {
        hold(display);
    } else {
        const long rx = px - x0, ry = py - y0;
        if (rx < 0 || ry < 0 || rx >= width || ry >= height) {
            fprintf(stderr, "vpointer: %ld,%ld is outside the layout %d,%d %dx%d\n", px, py, x0, y0, width,
                    height);
            return 2;
        }
        zwlr_virtual_pointer_v1_motion_absolute(ptr, now_ms(), (uint32_t)rx, (uint32_t)ry, (uint32_t)width,
                                                (uint32_t)height);
        zwlr_virtual_pointer_v1_frame(ptr);
        roundtrip(display);
        if (is_click) {
            zwlr_virtual_pointer_v1_button(ptr, now_ms(), button, WL_POINTER_BUTTON_STATE_PRESSED);
            zwlr_virtual_pointer_v1_frame(ptr);
            roundtrip(display);
            zwlr_virtual_pointer_v1_button(ptr, now_ms(), button, WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(ptr);
            roundtrip(display);
        }
    }

    zwlr_virtual_pointer_v1_destroy(ptr);
    roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}

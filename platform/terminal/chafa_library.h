#pragma once
// libchafa, loaded when the terminal driver opens rather than when the program
// starts: libchafa, GLib and PCRE2 then cost nothing to a run that never
// draws in a terminal, and the png and window drivers need none of them.

#include <chafa.h>

namespace platform {

// The libchafa functions the terminal driver calls.
#define VGADEMO_CHAFA_FUNCTIONS(X)                                                              \
    X(chafa_canvas_config_new) X(chafa_canvas_config_set_canvas_mode)                           \
    X(chafa_canvas_config_set_color_space) X(chafa_canvas_config_set_dither_mode)               \
    X(chafa_canvas_config_set_geometry) X(chafa_canvas_config_set_preprocessing_enabled)        \
    X(chafa_canvas_config_set_symbol_map) X(chafa_canvas_config_set_work_factor)                \
    X(chafa_canvas_config_unref) X(chafa_canvas_draw_all_pixels) X(chafa_canvas_new)            \
    X(chafa_canvas_print) X(chafa_canvas_unref) X(chafa_set_n_threads)                          \
    X(chafa_symbol_map_add_by_tags) X(chafa_symbol_map_new) X(chafa_symbol_map_unref)           \
    X(chafa_term_db_detect) X(chafa_term_db_get_default) X(chafa_term_db_get_fallback_info)     \
    X(chafa_term_info_have_seq) X(chafa_term_info_supplement) X(chafa_term_info_unref)

struct ChafaLibrary {
#define VGADEMO_CHAFA_POINTER(name) decltype(&::name) name;
    VGADEMO_CHAFA_FUNCTIONS(VGADEMO_CHAFA_POINTER)
#undef VGADEMO_CHAFA_POINTER
    // GLib's, through libchafa, which links it: frees what chafa_canvas_print made.
    gchar* (*g_string_free)(GString* string, gboolean freeSegment);
    // GLib's handler of its messages, and its own, to pass on to.
    GLogFunc (*g_log_set_default_handler)(GLogFunc handler, gpointer data);
    void (*g_log_default_handler)(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data);
};

// The library, loaded on the first call and kept, and set to draw on the
// calling thread; nullptr if it is missing.
const ChafaLibrary* chafaLibrary();

}  // namespace platform

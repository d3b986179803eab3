#pragma once
// libchafa, loaded when the terminal driver opens rather than when the program
// starts: libchafa, GLib and PCRE2 then cost nothing to a run that never
// draws in a terminal, and the png and window drivers need none of them. The
// driver asks only its database of terminals.

#include <chafa.h>

namespace platform {

// The libchafa functions the terminal driver calls.
#define VGADEMO_CHAFA_FUNCTIONS(X)                                                              \
    X(chafa_term_db_detect) X(chafa_term_db_get_default) X(chafa_term_info_have_seq)            \
    X(chafa_term_info_unref)

struct ChafaLibrary {
#define VGADEMO_CHAFA_POINTER(name) decltype(&::name) name;
    VGADEMO_CHAFA_FUNCTIONS(VGADEMO_CHAFA_POINTER)
#undef VGADEMO_CHAFA_POINTER
};

// The library, loaded on the first call and kept; nullptr if it is missing.
const ChafaLibrary* chafaLibrary();

}  // namespace platform

// The texts of support/support_texts.inc, spelt as their GBK bytes by the build (see deskflip_gbk_texts).
#include "support/support_texts.h"

namespace deskflip::support::texts {

#define DESKFLIP_TEXT(name, text) extern const char name[] = text;
#include "support/support_texts.gbk.inc"
#undef DESKFLIP_TEXT

}  // namespace deskflip::support::texts

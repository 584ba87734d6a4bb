// The texts of runtime/runtime_texts.inc, spelt as their GBK bytes by the build (see deskflip_gbk_texts).
#include "runtime/runtime_texts.h"

namespace deskflip::runtime::texts {

#define DESKFLIP_TEXT(name, text) extern const char name[] = text;
#include "runtime/runtime_texts.gbk.inc"
#undef DESKFLIP_TEXT

}  // namespace deskflip::runtime::texts

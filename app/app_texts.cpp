// The texts of app/app_texts.inc, spelt as their GBK bytes by the build (see deskflip_gbk_texts).
#include "app/app_texts.h"

namespace deskflip::app::texts {

#define DESKFLIP_TEXT(name, text) extern const char name[] = text;
#include "app/app_texts.gbk.inc"
#undef DESKFLIP_TEXT

}  // namespace deskflip::app::texts

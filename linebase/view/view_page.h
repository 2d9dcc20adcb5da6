#pragma once

// The page of linebase view without its data: the HTML, style and script of
// view_page.html, built into the program. The data go where the page holds
// the mark "<!-- linebase view data -->".

#include <string_view>

namespace linebase {

std::string_view ViewPage();

}  // namespace linebase

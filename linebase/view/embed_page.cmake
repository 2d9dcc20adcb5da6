# Writes OUTPUT, a C++ source that defines linebase::ViewPage() as the bytes
# of INPUT (the page of linebase view), so that the program carries it.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE "${OUTPUT}.new"
  "// Generated from ${INPUT}.\n"
  "#include \"linebase/view/view_page.h\"\n"
  "namespace linebase {\n"
  "namespace {\n"
  "constexpr char kPage[] = {${bytes}};\n"
  "}  // namespace\n"
  "std::string_view ViewPage() { return std::string_view(kPage, sizeof kPage); }\n"
  "}  // namespace linebase\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")

// GeoJSON into a base, streamed: the document goes through nlohmann's SAX
// interface, and each feature is written as soon as it ends, so memory holds
// one feature at a time. Numbers are read from their text straight into the
// coordinate type (a float is not rounded twice through a double).

#include <nlohmann/json.hpp>

#include "linebase/import.h"
#include "platform/console.h"

namespace linebase {
namespace {

// A JSON value kept as text, so that the number type is chosen only when the value is used. kOther
// marks a value whose content is not kept, such as a nested object or array.
struct Scalar {
  enum class Kind { kNull, kBool, kNumber, kString, kOther };
  Kind kind = Kind::kNull;
  std::string text;
};

// Nested coordinate arrays, flattened: the positions in order and, for each
// array that held arrays, its depth and the position count when it closed.
template <typename T>
struct Coordinates {
  // A Polygon with rings of 4 and 5 positions leaves the closes {2, 4}, {2, 9} and {1, 9}: both
  // rings at depth 2, then the outer array. Positions themselves leave no close, but an empty
  // array does.
  struct Close {
    int depth;
    std::size_t end;
  };
  std::vector<T> x, y;
  std::vector<Close> closes;
  int position_depth = 0;  // 0 until a position is seen
  bool uneven = false;     // positions at different depths
  int depth = 0;
  std::vector<char> content;  // of each open array: 0 empty, 'n' numbers, 'a' arrays
  // Holds the first two numbers of the open position; number_count goes on counting past them.
  T numbers[2] = {};
  int number_count = 0;

  void Clear() {
    x.clear();
    y.clear();
    closes.clear();
    position_depth = 0;
    uneven = false;
    depth = 0;
    content.clear();
    number_count = 0;
  }
};

// present tells that a geometry was given at all, null that it was given as JSON null. The two
// differ in WriteFeature: a missing geometry is an error, a null one becomes a line without
// points.
template <typename T>
struct Geometry {
  bool present = false;
  bool null = false;
  std::string type;
  bool has_coordinates = false;
  bool has_geometries = false;
  Coordinates<T> coordinates;

  void Clear() {
    present = null = has_coordinates = has_geometries = false;
    type.clear();
    coordinates.Clear();
  }
};

template <typename T>
struct Feature {
  Geometry<T> geometry;
  std::vector<std::pair<std::string, Scalar>> properties;

  void Clear() {
    geometry.Clear();
    properties.clear();
  }
  // Searches from the back, so the last of duplicate names wins: after "code": 1 and "code": 2 the
  // answer is 2. The pointer leads into properties and holds only until that vector changes.
  const Scalar* Property(const std::string& name) const {
    for (auto it = properties.rbegin(); it != properties.rend(); ++it) {
      if (it->first == name) return &it->second;
    }
    return nullptr;
  }
};

// What an open JSON container means to the reader. kSkip covers a whole subtree that is not read,
// and kCoordinates a whole nest of coordinate arrays.
enum class Role { kRoot, kFeatures, kFeature, kGeometry, kProperties, kLinebase, kCoordinates, kSkip };

// One entry of the reader's stack. The pointers do not own their targets, and those a role does
// not need stay null. key is the last member name seen in this object; skip_depth counts the
// containers open inside a skipped one, so that its own end can be told from theirs.
template <typename T>
struct Frame {
  Frame(Role role_, Feature<T>* feature_ = nullptr, Geometry<T>* geometry_ = nullptr,
        Coordinates<T>* coordinates_ = nullptr)
      : role(role_), feature(feature_), geometry(geometry_), coordinates(coordinates_) {}
  Role role;
  Feature<T>* feature = nullptr;
  Geometry<T>* geometry = nullptr;
  Coordinates<T>* coordinates = nullptr;
  std::string key;
  int skip_depth = 0;
};

// Turns the parser's events into lines. The top of stack_ decides what an event means; opening a
// container pushes a frame or raises a depth count, and closing undoes that. Callbacks return true
// throughout and report trouble by throwing Failure. The constructor's arguments are kept by
// reference and must outlive the reader.
template <typename T>
class GeoJsonReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  GeoJsonReader(const std::string& name, const ImportOptions& options, BaseBuilder<T>& builder, ImportReport& report)
      : name_(name), options_(options), builder_(builder), report_(report) {}

  bool null() override { return OnScalar({Scalar::Kind::kNull, ""}); }
  bool boolean(bool value) override { return OnScalar({Scalar::Kind::kBool, value ? "true" : "false"}); }
  // Integers go back to text so that they take the same path as fractions, through OnNumber.
  bool number_integer(number_integer_t value) override { return OnNumber(std::to_string(value)); }
  bool number_unsigned(number_unsigned_t value) override { return OnNumber(std::to_string(value)); }
  bool number_float(number_float_t, const string_t& text) override { return OnNumber(text); }
  bool string(string_t& value) override { return OnScalar({Scalar::Kind::kString, value}); }
  bool binary(binary_t&) override { return OnScalar({Scalar::Kind::kOther, ""}); }
  bool key(string_t& key) override {
    stack_.back().key = key;
    return true;
  }

  bool start_object(std::size_t) override {
    if (stack_.empty()) {
      stack_.push_back({Role::kRoot});
      return true;
    }
    // Pushing a frame may move the stack's storage, so top must not be used after a push or a
    // Skip().
    Frame<T>& top = stack_.back();
    switch (top.role) {
      case Role::kSkip: ++top.skip_depth; break;
      case Role::kCoordinates: throw Failure(Where() + ": coordinates hold an object, not numbers");
      case Role::kFeatures:
        // Counted before the feature is read, so messages from inside it number from 1. Where a
        // feature fails to be an object, start_array and OnScalar add the 1 themselves.
        ++feature_number_;
        feature_.Clear();
        stack_.push_back({Role::kFeature, &feature_});
        break;
      case Role::kRoot:
      case Role::kFeature: {
        // The root may itself be a Feature, but its "type" can come after its other members. Its
        // geometry and properties are therefore collected in any case, and FinishRoot decides
        // whether they count.
        Feature<T>* feature = top.role == Role::kRoot ? &root_feature_ : top.feature;
        if (top.key == "geometry") {
          feature->geometry.present = true;
          stack_.push_back({Role::kGeometry, feature, &feature->geometry});
        } else if (top.key == "properties") {
          stack_.push_back({Role::kProperties, feature});
        } else if (top.key == "linebase" && top.role == Role::kRoot) {
          stack_.push_back({Role::kLinebase});
        } else if (top.key == "features" && top.role == Role::kRoot) {
          throw Failure(name_ + ": \"features\" is an object, not an array of features");
        } else {
          Skip();
        }
        break;
      }
      case Role::kProperties:
        // The property is recorded although its content is skipped, so that Number() reports it as
        // not a number instead of missing.
        top.feature->properties.push_back({top.key, {Scalar::Kind::kOther, ""}});
        Skip();
        break;
      case Role::kGeometry:
      case Role::kLinebase: Skip(); break;
    }
    return true;
  }

  bool end_object() override {
    Frame<T>& top = stack_.back();
    // At skip_depth 0 the object that ends is the skipped one itself, and its frame is popped
    // below.
    if (top.role == Role::kSkip && top.skip_depth > 0) {
      --top.skip_depth;
      return true;
    }
    // Copied because the pop destroys the frame top refers to.
    const Role role = top.role;
    stack_.pop_back();
    if (role == Role::kFeature) WriteFeature(feature_, "feature " + std::to_string(feature_number_));
    if (role == Role::kRoot) FinishRoot();
    return true;
  }

  bool start_array(std::size_t) override {
    if (stack_.empty()) throw Failure(name_ + " is not GeoJSON: it is an array, not an object");
    Frame<T>& top = stack_.back();
    switch (top.role) {
      case Role::kSkip: ++top.skip_depth; break;
      case Role::kCoordinates: StartCoordinateArray(*top.coordinates); break;
      case Role::kFeatures:
        throw Failure("feature " + std::to_string(feature_number_ + 1) + " of " + name_ + " is not an object");
      case Role::kRoot:
        if (top.key == "features") {
          stack_.push_back({Role::kFeatures});
        } else if (top.key == "coordinates") {
          // Coordinates directly in the root belong to a bare geometry, which FinishRoot turns
          // into a feature.
          StartCoordinates(root_geometry_);
        } else {
          // Noted before Skip(), so that WriteFeature can name a collection even when its type is
          // unfamiliar.
          if (top.key == "geometries") root_geometry_.has_geometries = true;
          Skip();
        }
        break;
      case Role::kGeometry:
        if (top.key == "coordinates") {
          StartCoordinates(*top.geometry);
        } else {
          if (top.key == "geometries") top.geometry->has_geometries = true;
          Skip();
        }
        break;
      case Role::kLinebase:
        if (top.key == "control_points") {
          // Cleared first, so a repeated member replaces the earlier points instead of adding to
          // them.
          control_points_.Clear();
          stack_.push_back({Role::kCoordinates, nullptr, nullptr, &control_points_});
          StartCoordinateArray(control_points_);
        } else {
          Skip();
        }
        break;
      case Role::kProperties:
        top.feature->properties.push_back({top.key, {Scalar::Kind::kOther, ""}});
        Skip();
        break;
      case Role::kFeature: Skip(); break;
    }
    return true;
  }

  bool end_array() override {
    Frame<T>& top = stack_.back();
    if (top.role == Role::kSkip && top.skip_depth > 0) {
      --top.skip_depth;
      return true;
    }
    if (top.role == Role::kCoordinates) {
      EndCoordinateArray(*top.coordinates);
      // One frame serves all nested coordinate arrays, so it goes only when the outermost has
      // closed.
      if (top.coordinates->depth == 0) stack_.pop_back();
      return true;
    }
    stack_.pop_back();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    std::string message = error.what();
    // "[json.exception.parse_error.101] parse error at line 1, ..." without
    // the library's tag.
    if (const std::size_t tag_end = message.find("] "); message.rfind("[json.", 0) == 0 && tag_end != std::string::npos) {
      message = message.substr(tag_end + 2);
    }
    throw Failure(name_ + " is not valid JSON: " + message);
  }

  // Set when the root object closes, not when it opens.
  bool RootSeen() const { return root_done_; }

 private:
  void Skip() { stack_.push_back({Role::kSkip}); }

  // Looks from the innermost frame outwards for something to name in a message. Inside a root
  // Feature or a bare geometry neither role is on the stack, and the file's name alone is given.
  std::string Where() const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
      if (it->role == Role::kLinebase) return name_ + ": linebase.control_points";
      if (it->role == Role::kFeature) return "feature " + std::to_string(feature_number_) + " of " + name_;
    }
    return name_;
  }

  void StartCoordinates(Geometry<T>& geometry) {
    geometry.has_coordinates = true;
    geometry.coordinates.Clear();
    stack_.push_back({Role::kCoordinates, nullptr, &geometry, &geometry.coordinates});
    // The bracket that led here is itself the first array, so it is counted at once as depth 1.
    StartCoordinateArray(geometry.coordinates);
  }

  void StartCoordinateArray(Coordinates<T>& c) {
    if (c.depth > 0) {
      // The array that holds the new one. An array may hold numbers or arrays but not both: [1,
      // [2, 3]] fails here, [[1, 2], 3] in OnNumber.
      char& content = c.content.back();
      if (content == 'n') throw Failure(Where() + ": a position holds an array, not only numbers");
      content = 'a';
    }
    ++c.depth;
    c.content.push_back(0);
    c.number_count = 0;
  }

  // Closes the innermost array. One with numbers is a position: [7, 8, 100] stores x 7 and y 8 and
  // adds one to extra_dimensions. Any other array, an empty one included, leaves a close with the
  // number of positions so far. The depth drops last, as both cases record the depth of the array
  // that is closing.
  void EndCoordinateArray(Coordinates<T>& c) {
    const char content = c.content.back();
    c.content.pop_back();
    if (content == 'n') {
      if (c.number_count < 2) throw Failure(Where() + ": a position needs two numbers");
      if (c.number_count > 2) ++report_.extra_dimensions;
      c.x.push_back(c.numbers[0]);
      c.y.push_back(c.numbers[1]);
      // The first position sets the depth that the others must share.
      if (c.position_depth == 0) c.position_depth = c.depth;
      if (c.position_depth != c.depth) c.uneven = true;
      c.number_count = 0;
    } else {
      c.closes.push_back({c.depth, c.x.size()});
    }
    --c.depth;
  }

  bool OnNumber(const std::string& text) {
    // A number outside coordinates is an ordinary value and keeps its text for Number().
    if (stack_.empty() || stack_.back().role != Role::kCoordinates) return OnScalar({Scalar::Kind::kNumber, text});
    Coordinates<T>& c = *stack_.back().coordinates;
    char& content = c.content.back();
    if (content == 'a') throw Failure(Where() + ": coordinates mix numbers and arrays");
    content = 'n';
    bool too_large = false;
    const std::optional<T> value = platform::ParseNumberText<T>(text, &too_large);
    if (!value) throw Failure(Where() + ": coordinate " + text + " is too large for a line data base");
    // Third and further numbers are parsed and counted, so one that is too large still fails, but
    // they are not stored.
    if (c.number_count < 2) c.numbers[c.number_count] = *value;
    ++c.number_count;
    return true;
  }

  bool OnScalar(const Scalar& value) {
    // With no container open, the document is a lone value such as 5 or null.
    if (stack_.empty()) throw Failure(name_ + " is not GeoJSON: it holds no object");
    Frame<T>& top = stack_.back();
    switch (top.role) {
      case Role::kSkip: break;
      case Role::kCoordinates: throw Failure(Where() + ": coordinates hold something other than numbers");
      case Role::kFeatures:
        throw Failure("feature " + std::to_string(feature_number_ + 1) + " of " + name_ + " is not an object");
      case Role::kRoot:
        if (top.key == "type" && value.kind == Scalar::Kind::kString) root_type_ = value.text;
        if (top.key == "geometry" && value.kind == Scalar::Kind::kNull) {
          root_feature_.geometry.present = root_feature_.geometry.null = true;
        }
        break;
      case Role::kFeature:
        // A scalar other than null leaves present false, and WriteFeature then reports that the
        // feature has no geometry.
        if (top.key == "geometry" && value.kind == Scalar::Kind::kNull) {
          top.feature->geometry.present = top.feature->geometry.null = true;
        }
        break;
      case Role::kGeometry:
        if (top.key == "type" && value.kind == Scalar::Kind::kString) top.geometry->type = value.text;
        break;
      case Role::kProperties: top.feature->properties.push_back({top.key, value}); break;
      case Role::kLinebase: LinebaseMember(top.key, value); break;
    }
    return true;
  }

  // The base fields that linebase export carries in its own member.
  void LinebaseMember(const std::string& key, const Scalar& value) {
    if (key == "variant" && value.kind == Scalar::Kind::kString) {
      const std::string wanted(VariantName(options_.variant));
      // Only the two known names can clash with the chosen variant; any other text is passed over.
      if (value.text != wanted && (value.text == "map" || value.text == "drawing")) {
        throw Failure(name_ + " was exported from a " + value.text + " base: import it with --" + value.text);
      }
    } else if (key == "header_block" && value.kind == Scalar::Kind::kString) {
      auto& block = builder_.Headers().PointHeaderBlock;
      const std::optional<std::vector<std::uint8_t>> bytes = ParseHex(value.text);
      // Two hex digits make a byte, and the count must match exactly, so the copy below fills the
      // whole block.
      if (!bytes || bytes->size() != block.size()) {
        throw Failure(name_ + ": linebase.header_block must be " + std::to_string(2 * block.size()) +
                      " hex digits (" + std::to_string(block.size()) + " bytes)");
      }
      std::copy(bytes->begin(), bytes->end(), block.begin());
    }
  }

  void FinishRoot() {
    root_done_ = true;
    // An empty control_points array leaves a close and is refused below, while an absent member
    // leaves neither positions nor closes and passes. This comes before the test of the type,
    // since a FeatureCollection returns there.
    if (control_points_.x.size() > 0 || !control_points_.closes.empty()) {
      if (control_points_.x.size() != 4 || control_points_.position_depth != 2) {
        throw Failure(name_ + ": linebase.control_points must be four positions [x, y]");
      }
      for (std::size_t i = 0; i < 4; ++i) {
        builder_.Headers().ControlPoints[i] = core::XYToStored<T>(control_points_.x[i], control_points_.y[i]);
      }
    }
    // Nothing is left to add: each feature was written when its object ended.
    if (root_type_ == "FeatureCollection") return;
    if (root_type_ == "Feature") {
      WriteFeature(root_feature_, "the feature of " + name_);
      return;
    }
    if (root_type_.empty()) throw Failure(name_ + " is not GeoJSON: its object has no \"type\"");
    // A bare geometry: one feature without properties.
    Feature<T> feature;
    // The root's "type" went to root_type_, not into the geometry, so it is filled in here.
    // Without properties, the code can come only from the options.
    feature.geometry = std::move(root_geometry_);
    feature.geometry.present = true;
    feature.geometry.type = root_type_;
    WriteFeature(feature, "the geometry of " + name_);
  }

  // Reads a property as a float. A value in the feature goes before the fallback: with --code 5 a
  // feature whose code is 7 keeps 7. The fallback serves only a missing or null property, and
  // without one that is an error. Strings that hold a number are taken too; true, objects and
  // arrays are refused.
  float Number(const Feature<T>& feature, const std::string& property, const std::string& where,
               std::optional<float> fallback) {
    const Scalar* value = feature.Property(property);
    if (value == nullptr || value->kind == Scalar::Kind::kNull) {
      if (fallback) return *fallback;
      throw Failure(where + " has no property \"" + property + "\" (name its code property with --code-field, or " +
                    "give --code N)");
    }
    if (value->kind == Scalar::Kind::kNumber || value->kind == Scalar::Kind::kString) {
      bool too_large = false;
      if (const std::optional<float> number = platform::ParseNumberText<float>(value->text, &too_large)) return *number;
      if (too_large) {
        throw Failure(where + ": property \"" + property + "\" " + value->text + " is too large for an MBF single");
      }
    }
    throw Failure(where + ": property \"" + property + "\" is not a number" +
                  (value->kind == Scalar::Kind::kString ? " (\"" + value->text + "\")" : ""));
  }

  // Checks a complete feature and hands its lines to the builder, each with the same code and aux
  // values. The properties are read before the geometry is looked at, so a null geometry needs a
  // code as well.
  void WriteFeature(const Feature<T>& feature, const std::string& where) {
    const Geometry<T>& geometry = feature.geometry;
    if (!geometry.present) throw Failure(where + " has no geometry");
    const float code = Number(feature, options_.code_field, where, options_.code);
    const float aux1 = Number(feature, "aux1", where, 0.0f);
    const float aux2 = Number(feature, "aux2", where, 0.0f);
    first_.clear();
    second_.clear();
    if (geometry.null) {
      builder_.AddLine(first_, second_, code, aux1, aux2, where);
      return;
    }
    const std::string& type = geometry.type;
    // The number of arrays around the positions of one line. A position is an array too, so
    // position_depth must be one more: 2 for a LineString, 3 for a Polygon.
    int line_depth = 0;
    if (type == "Point") {
      line_depth = 0;
    } else if (type == "LineString") {
      line_depth = 1;
    } else if (type == "MultiLineString" || type == "Polygon") {
      line_depth = 2;
    } else if (type == "MultiPolygon") {
      line_depth = 3;
    } else if (type == "GeometryCollection" || geometry.has_geometries) {
      throw Failure(where + ": a GeometryCollection cannot be taken; give each of its geometries a feature");
    } else if (type == "MultiPoint") {
      throw Failure(where + ": a MultiPoint geometry cannot be taken; a base holds lines");
    } else if (type.empty()) {
      throw Failure(where + ": its geometry has no \"type\"");
    } else {
      throw Failure(where + ": a geometry of type \"" + type + "\" cannot be taken");
    }
    if (!geometry.has_coordinates) throw Failure(where + ": its " + type + " has no coordinates");
    const Coordinates<T>& c = geometry.coordinates;
    // A position_depth of 0 means that no position was read; empty coordinates pass at any
    // nesting.
    if (c.uneven || (c.position_depth != 0 && c.position_depth != line_depth + 1)) {
      throw Failure(where + ": the coordinates do not nest as a " + type + "'s do");
    }
    // A Point's only array is the position itself, which leaves no close, so the loop below would
    // find nothing. Empty coordinates give a line without points.
    if (type == "Point") {
      if (!c.x.empty()) Append(c, 0, 1);
      builder_.AddLine(first_, second_, code, aux1, aux2, where);
      return;
    }
    // One line for each array at the depth of lines: the LineString, each
    // line of a MultiLineString, each ring of a Polygon or MultiPolygon.
    std::size_t start = 0;
    int part = 0;
    // Closes come in the order the arrays ended, so each line begins where the one before it
    // stopped. Rings of 4 and 5 positions give the ranges 0 to 4 and 4 to 9; the outer array's
    // close is passed over. An empty LineString still gives one line without points, an empty
    // Polygon none.
    for (const auto& close : c.closes) {
      if (close.depth != line_depth) continue;
      // Counts through the whole feature, so the rings of a MultiPolygon are not numbered afresh
      // for each polygon.
      ++part;
      first_.clear();
      second_.clear();
      Append(c, start, close.end);
      start = close.end;
      builder_.AddLine(first_, second_, code, aux1, aux2, line_depth == 1 ? where : where + ", part " + std::to_string(part));
    }
  }

  // Adds positions from up to but not including to, in stored form. It does not clear the buffers;
  // the caller does that before each line.
  void Append(const Coordinates<T>& c, std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      const core::CoordinatePair<T> point = core::XYToStored<T>(c.x[k], c.y[k]);
      first_.push_back(point.first);
      second_.push_back(point.second);
    }
  }

  const std::string& name_;
  const ImportOptions& options_;
  BaseBuilder<T>& builder_;
  ImportReport& report_;
  std::vector<Frame<T>> stack_;
  // Reused for each member of "features"; frames point to it, so it must stay in place while one
  // is being read.
  Feature<T> feature_;
  Feature<T> root_feature_;
  Geometry<T> root_geometry_;
  Coordinates<T> control_points_;
  std::string root_type_;
  std::int64_t feature_number_ = 0;
  bool root_done_ = false;
  // Buffers for the line being built, kept as members so that their storage is reused from line to
  // line.
  std::vector<T> first_, second_;
};

}  // namespace

template <typename T>
void ReadGeoJson(std::istream& in, const std::string& name, const ImportOptions& options, BaseBuilder<T>& builder,
                 ImportReport& report) {
  GeoJsonReader<T> reader(name, options, builder, report);
  // The result can be ignored, since the callbacks throw instead of returning false.
  nlohmann::json::sax_parse(in, &reader);
  if (!reader.RootSeen()) throw Failure(name + " is not GeoJSON: it holds no object");
}

// The template's body is visible only here, so each coordinate type in use needs its instantiation
// in this place.
template void ReadGeoJson<float>(std::istream&, const std::string&, const ImportOptions&, BaseBuilder<float>&,
                                 ImportReport&);
template void ReadGeoJson<double>(std::istream&, const std::string&, const ImportOptions&, BaseBuilder<double>&,
                                  ImportReport&);

}  // namespace linebase

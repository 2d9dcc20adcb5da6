// GeoJSON into a base, streamed through nlohmann's SAX interface: a feature
// of a collection is written as soon as it ends, so memory holds one feature
// at a time. Numbers are read from their text straight into the coordinate
// type (a single is not rounded twice, through a double first).

#include <nlohmann/json.hpp>

#include "linebase/bases/header_items.h"
#include "linebase/formats/import.h"
#include "platform/number_text.h"

namespace linebase {
namespace {

// A value that is no object or array; a number keeps its text.
struct Scalar {
  enum class Kind { kNull, kBool, kNumber, kString, kOther };  // kOther: an object, array or binary
  Kind kind = Kind::kNull;
  std::string text;
};

// Nested coordinate arrays, flattened: the positions in order and, for each
// array that held no numbers (a line, a ring, a polygon ...), its depth and
// the count of positions when it closed.
template <typename T>
struct Coordinates {
  struct Close {
    int depth;
    std::size_t end;
  };
  std::vector<T> x, y;
  std::vector<Close> closes;
  int position_depth = 0;  // the depth of the first position; 0 before one
  bool uneven = false;     // positions at different depths
};

// A feature with the members of its geometry.
template <typename T>
struct Feature {
  bool has_geometry = false;  // a "geometry" member, an object or null
  bool null_geometry = false;
  std::string type;
  bool has_coordinates = false;
  bool has_geometries = false;  // the member of a GeometryCollection
  Coordinates<T> coordinates;
  std::vector<std::pair<std::string, Scalar>> properties;  // in order: the last of a name counts

  const Scalar* Property(const std::string& name) const {
    for (auto it = properties.rbegin(); it != properties.rend(); ++it) {
      if (it->first == name) return &it->second;
    }
    return nullptr;
  }
};

// The objects and arrays that are read. The document's own object (kRoot) is
// read as a FeatureCollection, a Feature and a bare geometry at once, until
// it ends and its "type" tells which it is.
enum class Part { kRoot, kFeatures, kFeature, kGeometry, kProperties, kLinebase };
enum class Value { kObject, kArray, kScalar };

// Objects and arrays nested deeper than this are refused: no GeoJSON needs
// more (a MultiPolygon's positions lie at depth 4 in their geometry), and the
// memory the reading takes stays bounded.
constexpr std::size_t kMostNesting = 10000;

// The members that tell what an object is or holds, each allowed once in it:
// a second "type" would make the object another thing than its first said.
constexpr std::string_view kMembersReadOnce[] = {"type",         "geometry",      "properties", "coordinates",
                                                 "geometries",   "features",      "linebase",   "variant",
                                                 "header_block", "control_points"};

template <typename T>
class GeoJsonReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  GeoJsonReader(const std::string& name, const ImportOptions& options, BaseBuilder<T>& builder,
                ImportReport& report)
      : name_(name), options_(options), builder_(builder), report_(report) {}

  bool RootSeen() const { return root_seen_; }

  bool null() override { return Begin(Value::kScalar, {Scalar::Kind::kNull, ""}); }
  bool boolean(bool) override { return Begin(Value::kScalar, {Scalar::Kind::kBool, ""}); }
  bool number_integer(number_integer_t value) override { return Number(std::to_string(value)); }
  bool number_unsigned(number_unsigned_t value) override { return Number(std::to_string(value)); }
  bool number_float(number_float_t, const string_t& text) override { return Number(text); }
  bool string(string_t& value) override { return Begin(Value::kScalar, {Scalar::Kind::kString, value}); }
  bool binary(binary_t&) override { return Begin(Value::kScalar, {Scalar::Kind::kOther, ""}); }
  bool start_object(std::size_t) override { return Begin(Value::kObject, {Scalar::Kind::kOther, ""}); }
  bool start_array(std::size_t) override { return Begin(Value::kArray, {Scalar::Kind::kOther, ""}); }
  bool end_object() override { return End(); }
  bool end_array() override { return End(); }
  bool key(string_t& key) override {
    if (ignored_ > 0) return true;
    Open& top = open_.back();
    top.key = key;
    if (top.part == Part::kFeatures || top.part == Part::kProperties) return true;
    for (std::size_t i = 0; i < std::size(kMembersReadOnce); ++i) {
      if (key != kMembersReadOnce[i]) continue;
      const std::uint32_t bit = 1u << i;
      if ((top.members_seen & bit) != 0) {
        throw Failure(Where() + ": \"" + key +
                      "\" is given twice in one object (the second would override the first)");
      }
      top.members_seen |= bit;
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string& last_token,
                   const nlohmann::detail::exception& error) override {
    // A number is valid JSON at any size, but a double holds it or not.
    if (error.id == kNumberOverflow) {
      if (coordinates_ != nullptr) {
        throw Failure(where_ + ": coordinate " + last_token + " is too large for a line data base");
      }
      throw Failure(Where() + ": the number " + last_token + " is too large to be read");
    }
    std::string message = error.what();
    // "[json.exception.parse_error.101] parse error at line 1, ..." without
    // the library's tag.
    if (const std::size_t tag_end = message.find("] ");
        message.rfind("[json.", 0) == 0 && tag_end != std::string::npos) {
      message = message.substr(tag_end + 2);
    }
    throw Failure(Where() + " is not valid JSON: " + message);
  }

 private:
  struct Open {
    Part part;
    Feature<T>* feature;             // the feature the members belong to; the document's for its own
    std::string key;                 // the member being read
    std::uint32_t members_seen = 0;  // of kMembersReadOnce, a bit each
  };

  // nlohmann's error of a number beyond the range of a double.
  static constexpr int kNumberOverflow = 406;

  // The feature being read, in messages: a feature of a collection by its
  // number, else the document.
  std::string Where() const {
    for (const Open& open : open_) {
      if (open.part == Part::kFeature) return "feature " + std::to_string(feature_number_) + " of " + name_;
    }
    return name_;
  }

  bool Number(const std::string& text) { return Begin(Value::kScalar, {Scalar::Kind::kNumber, text}); }

  // A value begins (in an object, the member named by the last key); an
  // object or array comes as a scalar of kind kOther.
  bool Begin(Value value, const Scalar& scalar) {
    if (value != Value::kScalar && open_.size() + holds_.size() + ignored_ >= kMostNesting) {
      throw Failure((coordinates_ != nullptr ? where_ : Where()) +
                    ": objects and arrays nested deeper than " + std::to_string(kMostNesting));
    }
    if (ignored_ > 0) return Ignore(value);
    if (coordinates_ != nullptr) return Coordinate(value, scalar);
    if (open_.empty()) {
      if (value == Value::kArray) throw Failure(name_ + " is not GeoJSON: it is an array, not an object");
      if (value == Value::kScalar) throw Failure(name_ + " is not GeoJSON: it holds no object");
      return Enter(Part::kRoot, &root_);
    }
    const Open& top = open_.back();
    const std::string& key = top.key;
    Feature<T>& feature = *top.feature;
    switch (top.part) {
      case Part::kFeatures:
        if (value != Value::kObject) {
          throw Failure("feature " + std::to_string(feature_number_ + 1) + " of " + name_ +
                        " is not an object");
        }
        ++feature_number_;
        feature_ = Feature<T>{};
        return Enter(Part::kFeature, &feature_);
      case Part::kProperties:
        feature.properties.push_back({key, scalar});
        break;
      case Part::kLinebase:
        if (value == Value::kScalar) LinebaseMember(key, scalar);
        if (value == Value::kArray && key == "control_points") {
          return StartCoordinates(control_points_, name_ + ": linebase.control_points");
        }
        break;
      case Part::kRoot:
      case Part::kFeature:
      case Part::kGeometry:
        if (top.part != Part::kGeometry) {  // the members of a feature
          if (key == "geometry" && value == Value::kObject) {
            feature.has_geometry = true;
            return Enter(Part::kGeometry, &feature);
          }
          if (key == "geometry" && scalar.kind == Scalar::Kind::kNull) {
            feature.has_geometry = feature.null_geometry = true;
          }
          if (key == "properties" && value == Value::kObject) return Enter(Part::kProperties, &feature);
        }
        if (top.part == Part::kRoot) {  // the members of a collection
          if (key == "linebase" && value == Value::kObject) return Enter(Part::kLinebase, &root_);
          if (key == "features" && value == Value::kArray) return Enter(Part::kFeatures, &root_);
          if (key == "features" && value == Value::kObject) {
            throw Failure(name_ + ": \"features\" is an object, not an array of features");
          }
        }
        if (top.part != Part::kFeature) {  // the members of a geometry
          Feature<T>& geometry = top.part == Part::kRoot ? bare_ : feature;
          if (key == "type" && scalar.kind == Scalar::Kind::kString) geometry.type = scalar.text;
          if (key == "geometries" && value == Value::kArray) geometry.has_geometries = true;
          if (key == "coordinates" && value == Value::kArray) {
            geometry.has_coordinates = true;
            const bool in_feature = top.feature == &feature_;
            return StartCoordinates(
                geometry.coordinates,
                in_feature ? "feature " + std::to_string(feature_number_) + " of " + name_ : name_);
          }
        }
        break;
    }
    return Ignore(value);
  }

  // An object or array ends.
  bool End() {
    if (ignored_ > 0) {
      --ignored_;
      return true;
    }
    if (coordinates_ != nullptr) return CloseCoordinateArray();
    const Part part = open_.back().part;
    open_.pop_back();
    if (part == Part::kFeature) WriteFeature(feature_, "feature " + std::to_string(feature_number_));
    if (part == Part::kRoot) FinishRoot();
    return true;
  }

  bool Enter(Part part, Feature<T>* feature) {
    open_.push_back({part, feature, ""});
    return true;
  }

  // The objects and arrays within one that is not read are only counted.
  bool Ignore(Value value) {
    if (value != Value::kScalar) ++ignored_;
    return true;
  }

  // Coordinates, in arrays nested to any depth; their faults are told as
  // they come, where names them.
  bool StartCoordinates(Coordinates<T>& coordinates, std::string where) {
    coordinates = Coordinates<T>{};
    coordinates_ = &coordinates;
    where_ = std::move(where);
    return OpenCoordinateArray();
  }

  bool Coordinate(Value value, const Scalar& scalar) {
    if (value == Value::kObject) throw Failure(where_ + ": coordinates hold an object, not numbers");
    if (value == Value::kArray) return OpenCoordinateArray();
    if (scalar.kind != Scalar::Kind::kNumber) {
      throw Failure(where_ + ": coordinates hold something other than numbers");
    }
    char& holds = holds_.back();
    if (holds == 'a') throw Failure(where_ + ": coordinates mix numbers and arrays");
    holds = 'n';
    const std::optional<T> number = platform::ParseNumberText<T>(scalar.text);
    if (!number) throw Failure(where_ + ": coordinate " + scalar.text + " is too large for a line data base");
    if (number_count_ < 2) numbers_[number_count_] = *number;
    ++number_count_;
    return true;
  }

  bool OpenCoordinateArray() {
    if (!holds_.empty()) {
      char& holds = holds_.back();
      if (holds == 'n') throw Failure(where_ + ": a position holds an array, not only numbers");
      holds = 'a';
    }
    holds_.push_back(0);
    number_count_ = 0;
    return true;
  }

  bool CloseCoordinateArray() {
    Coordinates<T>& c = *coordinates_;
    const int depth = static_cast<int>(holds_.size());
    const char holds = holds_.back();
    holds_.pop_back();
    if (holds == 'n') {
      if (number_count_ < 2) throw Failure(where_ + ": a position needs two numbers");
      if (number_count_ > 2) ++report_.extra_dimensions;
      c.x.push_back(numbers_[0]);
      c.y.push_back(numbers_[1]);
      if (c.position_depth == 0) c.position_depth = depth;
      if (c.position_depth != depth) c.uneven = true;
    } else {
      c.closes.push_back({depth, c.x.size()});
    }
    if (holds_.empty()) coordinates_ = nullptr;
    return true;
  }

  // The base fields that linebase export carries in its own member.
  void LinebaseMember(const std::string& key, const Scalar& value) {
    if (key == "variant" && value.kind == Scalar::Kind::kString) {
      const std::string wanted(VariantName(options_.variant));
      if (value.text != wanted && (value.text == "map" || value.text == "drawing")) {
        throw Failure(name_ + " was exported from a " + value.text + " base: import it with --" + value.text);
      }
    } else if (key == "header_block" && value.kind == Scalar::Kind::kString) {
      auto& block = builder_.Headers().PointHeaderBlock;
      const std::optional<std::vector<std::uint8_t>> bytes = ParseHex(value.text);
      if (!bytes || bytes->size() != block.size()) {
        throw Failure(name_ + ": linebase.header_block must be " + std::to_string(2 * block.size()) +
                      " hex digits (" + std::to_string(block.size()) + " bytes)");
      }
      std::copy(bytes->begin(), bytes->end(), block.begin());
      builder_.NoteGiven({true, false});
    }
  }

  // The end of the document's object: the control points, then the object
  // itself as a Feature or a bare geometry (a collection's features are
  // written already).
  void FinishRoot() {
    root_seen_ = true;
    const Coordinates<T>& points = control_points_;
    if (!points.x.empty() || !points.closes.empty()) {
      if (points.x.size() != 4 || points.position_depth != 2) {
        throw Failure(name_ + ": linebase.control_points must be four positions [x, y]");
      }
      for (std::size_t i = 0; i < 4; ++i) {
        builder_.Headers().ControlPoints[i] = core::XYToStored<T>(points.x[i], points.y[i]);
      }
      builder_.NoteGiven({false, true});
    }
    if (bare_.type == "FeatureCollection") return;
    if (bare_.type == "Feature") return WriteFeature(root_, "the feature of " + name_);
    if (bare_.type.empty()) throw Failure(name_ + " is not GeoJSON: its object has no \"type\"");
    // A bare geometry: a feature without properties.
    bare_.has_geometry = true;
    WriteFeature(bare_, "the geometry of " + name_);
  }

  float NumberProperty(const Feature<T>& feature, const std::string& property, const std::string& where,
                       std::optional<float> fallback) {
    PropertyValue value;
    if (const Scalar* scalar = feature.Property(property)) {
      using Kind = PropertyValue::Kind;
      switch (scalar->kind) {
        case Scalar::Kind::kNull:
          value.kind = Kind::kNull;
          break;
        case Scalar::Kind::kNumber:
          value.kind = Kind::kNumber;
          break;
        case Scalar::Kind::kString:
          value.kind = Kind::kText;
          break;
        case Scalar::Kind::kBool:
        case Scalar::Kind::kOther:
          value.kind = Kind::kOther;
          break;
      }
      value.text = scalar->text;
    }
    return PropertyNumber(value, property, where, fallback);
  }

  // The depth of the arrays that are lines in a geometry's coordinates: 0
  // for a Point (its position is the line), 1 for a LineString, 2 for the
  // lines of a MultiLineString or the rings of a Polygon, 3 for the rings of
  // a MultiPolygon.
  static int LineDepth(const Feature<T>& geometry, const std::string& where) {
    const std::string& type = geometry.type;
    if (type == "Point") return 0;
    if (type == "LineString") return 1;
    if (type == "MultiLineString" || type == "Polygon") return 2;
    if (type == "MultiPolygon") return 3;
    RefuseGeometry(where, geometry.has_geometries ? "GeometryCollection" : type);
  }

  // The number a property holds, none when it is absent or holds none.
  static std::optional<double> NumberIn(const Feature<T>& feature, const std::string& property) {
    const Scalar* scalar = feature.Property(property);
    if (scalar == nullptr || scalar->kind != Scalar::Kind::kNumber) return std::nullopt;
    return platform::ParseNumberText<double>(scalar->text);
  }

  void WriteFeature(const Feature<T>& feature, const std::string& where) {
    if (!feature.has_geometry) throw Failure(where + " has no geometry");
    const std::optional<double> line = NumberIn(feature, "line");
    // The first feature of an older GDAL export, through a GIS tool to GeoJSON.
    const Scalar* old_header = feature.Property(kOldHeaderField);
    if (old_header != nullptr && old_header->kind == Scalar::Kind::kString) {
      if (const std::optional<HeaderItems> items =
              OldHeaderFeature(line, !feature.null_geometry, old_header->text)) {
        builder_.NoteGiven(TakeHeaderItems(*items, name_, "import it with --", builder_.Headers()));
        return;
      }
    }
    builder_.SetLineKey(line);
    const float code = NumberProperty(feature, options_.code_field, where, options_.code);
    const float aux1 = NumberProperty(feature, "aux1", where, 0.0f);
    const float aux2 = NumberProperty(feature, "aux2", where, 0.0f);
    if (feature.null_geometry) return WriteLine(feature.coordinates, 0, 0, code, aux1, aux2, where);
    const int line_depth = LineDepth(feature, where);
    if (!feature.has_coordinates) throw Failure(where + ": its " + feature.type + " has no coordinates");
    const Coordinates<T>& c = feature.coordinates;
    if (c.uneven || (c.position_depth != 0 && c.position_depth != line_depth + 1)) {
      throw Failure(where + ": the coordinates do not nest as a " + feature.type + "'s do");
    }
    if (line_depth == 0)
      return WriteLine(c, 0, std::min<std::size_t>(c.x.size(), 1), code, aux1, aux2, where);
    if (line_depth == 1) return WriteLine(c, 0, c.x.size(), code, aux1, aux2, where);
    // The arrays at the depth of lines are the parts.
    part_ends_.clear();
    for (const auto& close : c.closes) {
      if (close.depth == line_depth) part_ends_.push_back(close.end);
    }
    builder_.AddPartsXY(c.x.data(), c.y.data(), part_ends_, code, aux1, aux2, where);
  }

  // The positions from ... to of the coordinates as one line.
  void WriteLine(const Coordinates<T>& c, std::size_t from, std::size_t to, float code, float aux1,
                 float aux2, const std::string& where) {
    builder_.AddLineXY(c.x.data() + from, c.y.data() + from, to - from, code, aux1, aux2, where);
  }

  const std::string& name_;
  const ImportOptions& options_;
  BaseBuilder<T>& builder_;
  ImportReport& report_;

  std::vector<Open> open_;   // the objects and arrays read, from the document's own
  std::size_t ignored_ = 0;  // depth within an object or array that is not read
  Feature<T> root_;          // the document's object as a Feature
  Feature<T> bare_;          // ... as a bare geometry; its type is the object's
  Feature<T> feature_;       // the feature of the collection being read
  std::int64_t feature_number_ = 0;
  Coordinates<T> control_points_;
  bool root_seen_ = false;
  std::vector<std::size_t> part_ends_;  // of the feature being written

  // The coordinates being read: where they go, how they are named in
  // messages, what each open array holds so far (0 nothing, 'n' numbers, 'a'
  // arrays), and the numbers of the position being read.
  Coordinates<T>* coordinates_ = nullptr;
  std::string where_;
  std::vector<char> holds_;
  T numbers_[2] = {};
  int number_count_ = 0;
};

}  // namespace

template <typename T>
void ReadGeoJson(std::istream& in, const std::string& name, const ImportOptions& options,
                 BaseBuilder<T>& builder, ImportReport& report) {
  GeoJsonReader<T> reader(name, options, builder, report);
  nlohmann::json::sax_parse(in, &reader);
  if (!reader.RootSeen()) throw Failure(name + " is not GeoJSON: it holds no object");
}

template void ReadGeoJson<float>(std::istream&, const std::string&, const ImportOptions&, BaseBuilder<float>&,
                                 ImportReport&);
template void ReadGeoJson<double>(std::istream&, const std::string&, const ImportOptions&,
                                  BaseBuilder<double>&, ImportReport&);

}  // namespace linebase

/*
 * Copies materials and builds them from JSON. MaterialFromJson checks the member names, reads the
 * name and shader, then walks the property groups and stores each value through the setter for its
 * group. Problems are recorded in the ContentReader, which ends the loops, and its status decides
 * at the end between the material and the error.
 */
#include "platform/render/Material.h"

#include "platform/content/ContentReader.h"

namespace hue {

Material& Material::operator=(const Material& o) {
  if (this != &o) {
    // owner_ is left out on purpose: the target stays the instance of whichever renderer owned it
    // before.
    name = o.name;
    shader_ = o.shader_;
    values_ = o.values_;
  }
  return *this;
}

using Need = ContentReader::Need;
using Range = ContentReader::Range;

Result<std::shared_ptr<Material>> MaterialFromJson(const Json& j, const std::string& file,
                                                   const TextureResolver& textures) {
  ContentReader reader(file);
  ContentReader::Object r = reader.Root(j);
  auto m = std::make_shared<Material>();
  r.Members({"name", "shader", "floats", "colors", "vectors", "textures"});
  r.String("name", m->name);
  std::string shader;
  if (r.String("shader", shader, Need::Required, true)) m->SetShader(shader);
  // Property groups in the file's order, as the block keeps its properties.
  for (auto member = j.begin(); r.ok() && member != j.end(); ++member) {
    const std::string& group = member.key();
    if (group != "colors" && group != "floats" && group != "textures" && group != "vectors") continue;
    const Json* props = r.ObjectMember(group);
    if (!props) break;
    ContentReader::Object o = r.Child(group, *props);
    for (auto p = props->begin(); p != props->end() && o.ok(); ++p) {
      const std::string_view key = p.key();
      if (group == "colors") {
        // Emission colours may run above 1; nothing is below 0.
        Color c;
        if (o.ColorValue(key, c, ColorRange::Hdr)) m->SetColor(key, c);
      } else if (group == "floats") {
        float f = 0;
        if (o.Number(key, f)) m->SetFloat(key, f);
      } else if (group == "vectors") {
        float f[4] = {0, 0, 0, 0};
        // Components the file leaves out stay 0, so [2, 3] is stored as (2, 3, 0, 0).
        if (o.Floats(key, f, 2, 4, Range::Any())) m->SetVector(key, Vec4{f[0], f[1], f[2], f[3]});
      } else if (p->is_null()) {
        m->SetTexture(key, nullptr);
      } else if (!p->is_string()) {
        o.WrongType(key, "a texture name or null", *p);
      } else if (std::shared_ptr<RenderTexture> t = textures ? textures(p->get<std::string>()) : nullptr) {
        m->SetTexture(key, std::move(t));
      } else {
        o.BadValue(key, *p, "no such texture");
      }
    }
  }
  if (Status st = reader.status(); !st) return st.error();
  return m;
}

}  // namespace hue

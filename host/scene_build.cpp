/*
 * Builds a host document from a checked scene description in two passes. The first pass walks the
 * object tree depth first: it creates each object by type, inserts it under its parent after its
 * previous sibling, then adds its tags and then its children. Each created object and each named
 * tag is recorded by name. The second pass writes every object's settings in creation order, so
 * that links and field layers can resolve names of objects that appear later in the tree. Any
 * failure stops the build with a message naming the scene file and the object's place.
 */
#include "scene_build.h"

#include <map>

#include "c4d_fields.h"
#include "c4d_inexclude.h"
#include "c4d_mograph.h"
#include "c4d_primitives.h"
#include "c4d_selectiontag.h"
#include "c4d_smoothingtag.h"

namespace {
// Holds the state shared by both passes. doc receives the objects, byName resolves names for
// links, made keeps the creation order for the settings pass, and error holds the first failure's
// message.
struct Builder {
  BaseDocument* doc = nullptr;
  // Holds both objects and named tags. A later object or tag with the same name replaces the
  // earlier entry. Lookups use operator[], so a name that was never made resolves to null rather
  // than failing.
  std::map<std::string, BaseList2D*> byName;
  // Pairs each description with the object made for it, in depth-first creation order. It includes
  // editable primitives, stored as their meshes.
  std::vector<std::pair<const SceneObject*, BaseObject*>> made;
  std::string error;

  // Returns the new object, not yet in the document, or null with error set. A type matching no
  // branch leaves op null and reports that the host could not create it. On every failure path the
  // partly made object is freed here or in MatrixClones.
  BaseObject* Make(const SceneObject& so) {
    BaseObject* op = nullptr;
    if (so.type == "null") {
      op = BaseObject::Alloc(Onull);
    } else if (so.type == "polygon") {
      PolygonObject* poly = PolygonObject::Alloc(0, 0);
      poly->Points() = so.points;
      poly->Polygons() = so.polygons;
      op = poly;
    } else if (so.type == "spline") {
      SplineObject* sp = SplineObject::Alloc(static_cast<Int32>(so.points.size()), SPLINETYPE_LINEAR);
      // Sizes the spline to one entry per point and one per segment before the arrays are filled
      // by index.
      sp->ResizeObject(static_cast<Int32>(so.points.size()), static_cast<Int32>(so.segments.size()));
      sp->Points() = so.points;
      // Every segment takes the object's single closed flag. The same flag is also written to the
      // spline's own setting.
      for (size_t i = 0; i < so.segments.size(); ++i) sp->Segments()[i] = Segment{so.segments[i], so.closed};
      sp->GetDataInstance()->SetBool(SPLINEOBJECT_CLOSED, so.closed);
      op = sp;
    } else if (so.type == "cube") {
      op = BaseObject::Alloc(Ocube);
      BaseContainer* bc = op->GetDataInstance();
      bc->SetVector(PRIM_CUBE_LEN, so.size);
      bc->SetInt32(PRIM_CUBE_SUBX, so.segments[0]);
      bc->SetInt32(PRIM_CUBE_SUBY, so.segments[1]);
      bc->SetInt32(PRIM_CUBE_SUBZ, so.segments[2]);
    } else if (so.type == "sphere") {
      op = BaseObject::Alloc(Osphere);
      op->GetDataInstance()->SetFloat(PRIM_SPHERE_RAD, so.radius);
      op->GetDataInstance()->SetInt32(PRIM_SPHERE_SUB, so.segments[0]);
    } else if (so.type == "plane") {
      op = BaseObject::Alloc(Oplane);
      BaseContainer* bc = op->GetDataInstance();
      bc->SetFloat(PRIM_PLANE_WIDTH, so.width);
      bc->SetFloat(PRIM_PLANE_HEIGHT, so.height);
      bc->SetInt32(PRIM_PLANE_SUBW, so.segments[0]);
      bc->SetInt32(PRIM_PLANE_SUBH, so.segments[1]);
    } else if (so.type == "matrix") {
      op = BaseObject::Alloc(Omgmatrix);
      // MatrixClones has already freed op and set error, so only null is passed on.
      if (!MatrixClones(so, op)) return nullptr;
    } else if (so.type == "vantorel") {
      // Checks for the registration first, so that a missing module gets a message distinct from
      // an initialisation that fails.
      if (!FindObjectPlugin(kGeneratorPluginId)) {
        error = so.place + ": no module registered the generator (plug-in " + std::to_string(kGeneratorPluginId) + ")";
        return nullptr;
      }
      op = BaseObject::Alloc(kGeneratorPluginId);
      if (!op) {
        error = so.place + ": the generator could not be created (its initialisation failed)";
        return nullptr;
      }
    }
    if (!op) {
      error = so.place + ": the host could not create a " + so.type + " object";
      return nullptr;
    }
    // The primitive is replaced by its mesh, and the primitive is freed whether or not the mesh
    // was made. From here on the mesh stands for the object in byName and made.
    if (so.editable && IsPrimitiveType(op->GetType())) {
      // An editable primitive is the polygon object its settings describe.
      PolygonObject* mesh = BuildPrimitiveMesh(op);
      BaseObject::Free(op);
      if (!mesh) {
        error = so.place + ": the host could not make the " + so.type + " editable";
        return nullptr;
      }
      op = mesh;
    }
    op->SetName(so.name);
    op->SetMl(so.ml);
    op->SetDeformMode(so.enabled);
    // Registered before tags and children are made, so later names can overwrite it but never the
    // reverse.
    byName[so.name] = op;
    made.emplace_back(&so, op);
    return op;
  }

  // Creates the siblings in order and recurses into each one's children. It returns false on the
  // first failure, leaving error set by the step that failed.
  bool Tree(const std::vector<SceneObject>& objects, BaseObject* parent) {
    BaseObject* pred = nullptr;
    for (const SceneObject& so : objects) {
      BaseObject* op = Make(so);
      if (!op) return false;
      // Inserted before its tags and children are made. On a later failure the object is already
      // owned by the document, which BuildDocument's pointer frees.
      doc->InsertObject(op, parent, pred);
      pred = op;
      if (!Tags(so, op) || !Tree(so.children, op)) return false;
    }
    return true;
  }

  // The clones live in the Matrix object's MoGraph data, in clone order.
  bool MatrixClones(const SceneObject& so, BaseObject* op) {
    // An object that is not a MatrixObject, or one without clone data, takes the same failure
    // path.
    auto* matrix = dynamic_cast<MatrixObject*>(op);
    MoData* data = matrix ? matrix->GetCloneData() : nullptr;
    if (!data) {
      error = so.place + ": the host's Matrix object holds no clone data";
      BaseObject::Free(op);
      return false;
    }
    op->GetDataInstance()->SetVector(MGMATRIX_COLOR, so.displayColor);
    op->GetDataInstance()->SetVector(MGMATRIX_SIZE, so.displaySize);
    // Sets the clone count first so the matrix, colour and flag arrays can be written by clone
    // index.
    data->SetCount(static_cast<Int32>(so.clones.size()));
    for (size_t i = 0; i < so.clones.size(); ++i) {
      data->GetMatrixArray()[i] = so.clones[i].matrix;
      data->GetColorArray()[i] = so.clones[i].color;
      // A disabled clone gets no flags at all, not just the clone-on flag cleared.
      data->GetFlagArray()[i] = so.clones[i].enabled ? MOGENFLAG_CLONE_ON : 0;
    }
    return true;
  }

  // Returns a newly allocated list, which the caller frees, with one layer per description in
  // order. Returns null if the list or any layer cannot be allocated.
  FieldList* Layers(const SceneParam& p) {
    FieldList* list = FieldList::Alloc();
    if (!list) return nullptr;
    for (const SceneFieldLayer& l : p.layers) {
      // Any type other than the three named ones becomes an object layer that links to a named
      // object.
      const Int32 kind = l.type == "constant" ? FLconstant
                         : l.type == "linear"  ? FLlinear
                         : l.type == "spherical" ? FLspherical
                                                 : FLobject;
      FieldLayer* layer = FieldLayer::Alloc(kind);
      if (!layer) {  // a list without one of its layers is another field: none at all
        FieldList::Free(list);
        return nullptr;
      }
      BaseContainer* bc = layer->GetDataInstance();
      bc->SetBool(FIELDLAYER_ENABLE, l.enabled);
      bc->SetFloat(FIELDLAYER_STRENGTH, l.strength);
      switch (kind) {
        case FLconstant: bc->SetFloat(FIELDLAYER_VALUE, l.value); break;
        case FLlinear:
          bc->SetVector(FIELDLAYER_ORIGIN, l.origin);
          bc->SetVector(FIELDLAYER_AXIS, l.axis);
          bc->SetFloat(FIELDLAYER_LENGTH, l.length);
          break;
        case FLspherical:
          bc->SetVector(FIELDLAYER_CENTER, l.center);
          bc->SetFloat(FIELDLAYER_RADIUS, l.radius);
          break;
        default:
          // The name is looked up at settings time, after every object exists. An unknown name
          // links to null.
          bc->SetLink(FIELDLAYER_LINK, byName[l.object]);
          bc->SetFloat(FIELDLAYER_RADIUS, l.radius);
          break;
      }
      list->InsertLayer(layer);
    }
    return list;
  }

  // Inserts each tag after the previous one, so the object's tag order matches the description. It
  // fails on a type it does not know or on an allocation that returns null.
  bool Tags(const SceneObject& so, BaseObject* op) {
    BaseTag* last = nullptr;
    for (const SceneTag& t : so.tags) {
      BaseTag* tag = nullptr;
      if (t.type == "polygonSelection") {
        SelectionTag* sel = SelectionTag::Alloc(Tpolygonselection);
        if (sel)
          for (Int32 i : t.polygons) sel->GetBaseSelect()->Select(i);
        tag = sel;
      } else if (t.type == "smoothing") {
        tag = SmoothingTag::Alloc();
        if (tag) {
          tag->GetDataInstance()->SetBool(SMOOTHINGTAG_USE_ANGLE_LIMIT, t.limitAngle);
          tag->GetDataInstance()->SetFloat(SMOOTHINGTAG_ANGLE_LIMIT, t.angle);
        }
      }
      if (!tag) {
        error = t.place + ": the host could not create a " + t.type + " tag";
        return false;
      }
      if (!t.name.empty()) {
        tag->SetName(t.name);
        // Only named tags can be the target of a link parameter. Unnamed ones are still attached
        // to the object.
        byName[t.name] = tag;
      }
      op->InsertTag(tag, last);
      last = tag;
    }
    return true;
  }

  // Converts each parameter into the host's value type and sets it by its id. It stops at the
  // first parameter that cannot be made or is refused, with error naming the parameter's key.
  bool Params(const SceneObject& so, BaseObject* op) {
    for (const SceneParam& p : so.params) {
      GeData value;
      switch (p.kind) {
        case ParamKind::Int32: value = GeData(static_cast<Int32>(p.i)); break;
        case ParamKind::Float: value = GeData(p.f); break;
        case ParamKind::Bool: value = GeData(p.b); break;
        case ParamKind::Vector: value = GeData(p.v); break;
        // The float is passed to BaseTime as it stands, with no frame rate.
        case ParamKind::Time: value = GeData(BaseTime(p.f)); break;
        case ParamKind::ObjectLink:
        case ParamKind::TagLink:
          // A link parameter uses only the first name in its list. An empty list or an unknown
          // name sets a null link.
          value = GeData(static_cast<const BaseList2D*>(p.names.empty() ? nullptr : byName[p.names[0]]));
          break;
        case ParamKind::ObjectList: {
          InExcludeData list;
          // Names are inserted in order. An unknown name inserts a null entry.
          for (const std::string& name : p.names) list.InsertObject(byName[name], 1);
          value = GeData(list);
          break;
        }
        case ParamKind::FieldList: {
          FieldList* list = Layers(p);
          if (!list) {
            error = so.place + " params: parameter \"" + p.key + "\": the host could not make a field list";
            return false;
          }
          value = GeData(*list);
          // The list is freed straight after being wrapped in the value, so it never outlives this
          // case.
          FieldList::Free(list);
          break;
        }
        case ParamKind::Button:
          error = so.place + " params: parameter \"" + p.key + "\" is a button";
          return false;
      }
      // Any parameter the object rejects stops the build here.
      if (!op->SetParameter(DescID(p.id), value)) {
        error = so.place + " params: the generator refused parameter \"" + p.key + "\"";
        return false;
      }
    }
    return true;
  }
};

// Searches depth first through the whole tree, children included, and stops at the first generator
// it finds.
bool HasGenerator(const std::vector<SceneObject>& objects) {
  for (const SceneObject& so : objects)
    if (so.type == "vantorel" || HasGenerator(so.children)) return true;
  return false;
}
}  // namespace

bool SceneHasGenerator(const SceneDescription& scene) { return HasGenerator(scene.objects); }

// The document's time range is set from the scene's frame numbers at the scene's rate before any
// object is made.
DocumentPtr BuildDocument(const SceneDescription& scene, std::string& error) {
  DocumentPtr doc(BaseDocument::Alloc());
  doc->SetFps(scene.fps);
  doc->SetMinTime(BaseTime(scene.minFrame, scene.fps));
  doc->SetMaxTime(BaseTime(scene.maxFrame, scene.fps));
  Builder b;
  b.doc = doc.get();
  if (!b.Tree(scene.objects, nullptr)) {
    error = scene.file + ": " + b.error;
    return nullptr;
  }
  // Settings that name other objects are written once every object exists.
  for (const auto& [so, op] : b.made) {
    // Runs only after the whole tree is built; writing settings during the first pass would leave
    // links to later objects unresolved.
    if (!b.Params(*so, op)) {
      error = scene.file + ": " + b.error;
      return nullptr;
    }
  }
  return doc;
}

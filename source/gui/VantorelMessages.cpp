// Command buttons, link drop checks and button images of the generator's parameter interface. The buttons create
// the objects and tags the generator works with (an emitter Null, a Matrix object with an effector, a polygon
// selection tag, a direction Null), hide the source objects, or open a web page. Each creation adds undo steps
// to the undo group that the host has open for the button press, and is whole or taken back (SceneEdit): a step
// that cannot be recorded ends the command, and what it had changed goes back.
#include <vector>

#include "Vantorel.h"
#include "VantorelParams.h"
#include "VantorelNoThrow.h"
#include "VantorelOwned.h"
#include "VantorelSceneEdit.h"

using namespace vantorel;

namespace {

// Web pages of the help and examples buttons.
constexpr const char* kHelpPageAddress = "https://www.qpxplugins.com/vantorel/help";
constexpr const char* kExamplesPageAddress = "https://www.qpxplugins.com/vantorel/examples";

// Scene types the buttons create or look at.
constexpr Int32 kMatrixObjectType = 1018545;
constexpr Int32 kEffectorType = 1018643;
constexpr Int32 kWrappedSourceType = 1019268;  // a source that the Matrix object reaches through a wrapper
constexpr Int32 kWrapperType = 1011010;
constexpr Int32 kUnlinkedSourceBase = 440000200;  // sources of this kind are not linked to the Matrix object
constexpr Int32 kPolygonSelectionTag = 5673;
constexpr Int32 kHideTagA = 5637;
constexpr Int32 kHideTagB = 5613;

// Matrix object parameters.
constexpr Int32 kMatrixMode = 2010;
constexpr Int32 kMatrixObjectLink = 1015;
constexpr Int32 kMatrixDistribution = 1140;
constexpr Int32 kMatrixEffectors = 2009;
constexpr Int32 kMatrixPosition = 5501;
constexpr Int32 kMatrixRotation = 5503;
constexpr Int32 kMatrixSize = 5502;
constexpr Int32 kMatrixScale = 905;
constexpr Int32 kMatrixOffset = 903;
constexpr Int32 kMatrixCount = 1200;
constexpr Int32 kMatrixColor = 5504;

// The emitter Null and the direction Null are named for the axis they emit or push along.
constexpr const char* kEmitterName = "Vantorel Z+";
constexpr const char* kSelectionName = "Vantorel Selection";
constexpr const char* kDirectionName = "Force Direction(Z+)";

BaseDocument* DocumentOf(BaseObject* op) { return op ? op->GetDocument() : nullptr; }

// The object of entry i of the Objects list, when the list holds one that lives in doc.
BaseObject* ListedSource(const BaseContainer& bc, BaseDocument* doc, Int32 i) {
  const auto* list = static_cast<const InExcludeData*>(bc.GetCustomDataType(SourceObjects, vantorel::CUSTOMDATATYPE_INEXCLUDE_LIST));
  if (!list || i < 0 || i >= list->GetObjectCount()) return nullptr;
  return dynamic_cast<BaseObject*>(list->ObjectFromIndex(doc, i));
}

Int32 ListedSourceCount(const BaseContainer& bc) {
  const auto* list = static_cast<const InExcludeData*>(bc.GetCustomDataType(SourceObjects, vantorel::CUSTOMDATATYPE_INEXCLUDE_LIST));
  return list ? list->GetObjectCount() : 0;
}

// The source that new emitters and selections are made for: the first listed object or the first child.
BaseObject* FirstSource(BaseObject* op, const BaseContainer& bc, BaseDocument* doc, Bool listed) {
  return listed ? ListedSource(bc, doc, 0) : op->GetDown();
}

// An emitter Null at the generator's place, at the top of the document, linked as the emitter object.
void CreateEmitterNull(BaseObject* op, BaseContainer& bc) {
  BaseDocument* doc = DocumentOf(op);
  if (!doc) return;
  SceneEdit edit(op);
  Owned<BaseObject> made(BaseObject::Alloc(Onull));
  if (!made) return;
  BaseObject* const null = edit.Adopt(made);
  doc->InsertObject(null, nullptr, nullptr);
  null->SetName(kEmitterName);
  null->SetMg(op->GetMg());
  bc.SetLink(EmitterObjectLink, null);
  if (!doc->AddUndo(UNDOTYPE::CHANGE, doc)) return;
  edit.Select(doc, null);
  if (!edit.RecordNew(doc, null)) return;
  edit.Done();
}

// A Matrix object under the generator that places its clones on the source, with a disabled effector, linked as
// the emitter Matrix.
void CreateEmitterMatrix(BaseObject* op, BaseContainer& bc) {
  BaseDocument* doc = DocumentOf(op);
  if (!doc) return;
  SceneEdit edit(op);
  // Without the generator's own step the press changes nothing.
  if (!doc->AddUndo(UNDOTYPE::CHANGE, op)) return;
  if (bc.GetInt32(Orientation, 0) != 7) bc.SetInt32(Orientation, 7);

  Owned<BaseObject> ownMatrix(BaseObject::Alloc(kMatrixObjectType));
  Owned<BaseObject> ownEffector(BaseObject::Alloc(kEffectorType));
  if (!ownMatrix || !ownEffector) return;
  BaseObject* const matrix = edit.Adopt(ownMatrix);
  BaseObject* const effector = edit.Adopt(ownEffector);
  BaseContainer* mbc = matrix->GetDataInstance();

  // The Matrix object reads the list only in Objects mode (1).
  if (BaseObject* src = FirstSource(op, bc, doc, bc.GetInt32(SourceGeo, 0) == 1)) {
    if (src->GetType() == kWrappedSourceType) {
      Owned<BaseObject> ownWrapper(BaseObject::Alloc(kWrapperType));
      if (!ownWrapper || !doc->AddUndo(UNDOTYPE::CHANGE, src)) return;
      BaseObject* const wrapper = edit.Adopt(ownWrapper);
      wrapper->InsertBefore(src);
      wrapper->GetDataInstance()->SetBool(1000, false);
      edit.MoveUnder(src, wrapper);
      // The wrapped source is a change of its own: once its undo step is recorded, it stays.
      if (!edit.RecordNew(doc, wrapper)) return;
      mbc->SetLink(kMatrixObjectLink, wrapper);
      mbc->SetInt32(kMatrixMode, 0);
      wrapper->ChangeNBit(NBIT::OM1_FOLD, NBITCONTROL::SET);
      mbc->SetInt32(kMatrixDistribution, 10);
    } else if (!src->IsInstanceOf(kUnlinkedSourceBase)) {
      mbc->SetInt32(kMatrixMode, 0);
      mbc->SetLink(kMatrixObjectLink, src);
      mbc->SetInt32(kMatrixDistribution, 10);
    }
  }

  mbc->SetVector(kMatrixPosition, Vector(0, 0, -0.1));
  mbc->SetVector(kMatrixRotation, Vector(3.141592653589793, 0, 0));
  mbc->SetVector(kMatrixSize, Vector(0.05, 0.05, 0.1));
  mbc->SetVector(kMatrixScale, Vector(0.2, 0.2, 0.75));
  mbc->SetVector(kMatrixOffset, Vector(0, 0, -0.001));
  mbc->SetVector(kMatrixCount, Vector(10, 0, 0));
  mbc->SetVector(kMatrixColor, Vector(0.137, 0.756, 0.631));

  matrix->InsertUnderLast(op);
  effector->InsertUnder(matrix);
  effector->Message(MSG_MENUPREPARE, doc);
  matrix->SetName(kEmitterName);
  effector->SetDeformMode(false);
  bc.SetLink(EmitterMatrixLink, matrix);

  BaseContainer* ebc = effector->GetDataInstance();
  ebc->SetBool(1060, false);
  ebc->SetBool(1062, true);
  ebc->SetVector(1012, Vector(1.5533430342749532, 1.5533430342749532, 0));  // 89 degrees
  ebc->SetBool(1061, false);
  ebc->SetBool(1017, true);
  ebc->SetBool(1019, true);
  ebc->SetFloat(1018, 1.0);

  GeData effectors = mbc->GetData(kMatrixEffectors);
  if (auto* list = static_cast<InExcludeData*>(effectors.GetCustomDataType(vantorel::CUSTOMDATATYPE_INEXCLUDE_LIST))) {
    list->InsertObject(effector, 1);
  }
  mbc->SetData(kMatrixEffectors, effectors);

  effector->ChangeNBit(NBIT::OM1_FOLD, NBITCONTROL::SET);
  matrix->ChangeNBit(NBIT::OM1_FOLD, NBITCONTROL::SET);
  matrix->Message(MSG_UPDATE);

  if (!doc->AddUndo(UNDOTYPE::CHANGE, doc)) return;
  edit.Select(doc, matrix);
  if (!edit.RecordNew(doc, matrix)) return;
  edit.Done();
  op->ChangeNBit(NBIT::OM1_FOLD, NBITCONTROL::SET);
  // The Matrix object's step covers the effector under it.
  SceneEdit::RecordCovered(doc, effector);
}

// A polygon selection tag on the source holding the source's current polygon selection; only when no
// selection is linked yet.
void CreateSelectionTag(BaseObject* op, BaseContainer& bc) {
  BaseDocument* doc = DocumentOf(op);
  if (!doc || bc.GetLink(PolygonSelection, doc)) return;
  // The selection reads the first child only in Children mode (0), the list in every other mode.
  auto* src = dynamic_cast<PolygonObject*>(FirstSource(op, bc, doc, bc.GetInt32(SourceGeo, 0) != 0));
  if (!src || src->GetType() != Opolygon) return;
  SceneEdit edit(op);
  Owned<BaseTag> made(BaseTag::Alloc(kPolygonSelectionTag));
  auto* tag = dynamic_cast<SelectionTag*>(made.get());
  if (!tag) return;
  tag->SetName(kSelectionName);
  src->GetPolygonS()->CopyTo(tag->GetBaseSelect());
  src->InsertTag(edit.Adopt(made), nullptr);
  bc.SetLink(PolygonSelection, tag);
  if (!edit.RecordNew(doc, tag)) return;
  edit.Done();
}

// Two tags on each source that hide it; pressing again adds another pair.
void HideSourceObjects(BaseObject* op, const BaseContainer& bc) {
  BaseDocument* doc = DocumentOf(op);
  if (!doc) return;
  std::vector<BaseObject*> targets;
  if (bc.GetInt32(SourceGeo, 0) == 1) {
    const Int32 n = ListedSourceCount(bc);
    for (Int32 i = 0; i < n; ++i)
      if (BaseObject* src = ListedSource(bc, doc, i)) targets.push_back(src);
  } else {
    for (BaseObject* child = op->GetDown(); child; child = child->GetNext()) targets.push_back(child);
  }
  for (BaseObject* target : targets) {
    // Each source's pair is whole or taken back: a pair whose first undo step is recorded stays.
    SceneEdit edit(op);
    Owned<BaseTag> ownA(BaseTag::Alloc(kHideTagA));
    Owned<BaseTag> ownB(BaseTag::Alloc(kHideTagB));
    if (!ownA || !ownB) return;
    BaseTag* const a = edit.Adopt(ownA);
    BaseTag* const b = edit.Adopt(ownB);
    BaseContainer* abc = a->GetDataInstance();
    for (Int32 id : {1000, 1001, 1002, 1003, 1017, 1127}) abc->SetBool(id, false);
    b->GetDataInstance()->SetBool(1007, true);
    b->GetDataInstance()->SetInt32(1000, 6);
    if (!doc->AddUndo(UNDOTYPE::CHANGE, target)) return;
    target->InsertTag(a, nullptr);
    target->InsertTag(b, nullptr);
    if (!edit.RecordNew(doc, a)) return;
    edit.Done();
    // Undoing the target's change takes the second tag off too.
    SceneEdit::RecordCovered(doc, b);
  }
}

// A Null under the generator whose Z+ axis gives the direction force, linked as the direction object.
void MakeDirectionNull(BaseObject* op, BaseContainer& bc) {
  BaseDocument* doc = DocumentOf(op);
  if (!doc) return;
  SceneEdit edit(op);
  Owned<BaseObject> made(BaseObject::Alloc(Onull));
  if (!made) return;
  BaseObject* const null = edit.Adopt(made);
  null->InsertUnder(op);
  null->SetRelRot(Vector(0, -1.5707963267948966, 0));
  null->SetName(kDirectionName);
  bc.SetLink(DirectionLink, null);
  // Drawn as an arrow in a colour of its own.
  BaseContainer* nbc = null->GetDataInstance();
  nbc->SetInt32(1000, 5);
  nbc->SetFloat(1001, 10.0);
  nbc->SetFloat(1002, 2.0);
  nbc->SetInt32(1003, 3);
  ObjectColorProperties color;
  color.usecolor = 2;
  color.color = Vector(0.07, 1.0, 0.611);
  color.xray = false;
  null->SetColorProperties(&color);
  if (!doc->AddUndo(UNDOTYPE::CHANGE, doc)) return;
  edit.Select(doc, null);
  if (!edit.RecordNew(doc, null)) return;
  edit.Done();
  op->ChangeNBit(NBIT::OM1_FOLD, NBITCONTROL::SET);
}

void Command(BaseObject* op, Int32 button) {
  BaseContainer& bc = *op->GetDataInstance();
  switch (button) {
    case CreateMatrix:
      if (bc.GetInt32(Orientation, 0) == 6) CreateEmitterNull(op, bc);
      else CreateEmitterMatrix(op, bc);
      break;
    case CreateSelection: CreateSelectionTag(op, bc); break;
    case HelpButton: GeOpenHTML(kHelpPageAddress); break;
    case ExamplesButton: GeOpenHTML(kExamplesPageAddress); break;
    case HideSources: HideSourceObjects(op, bc); break;
    case CreateDirectionNull: MakeDirectionNull(op, bc); break;
    default: break;
  }
}

// Does the field id name that link (compared by id, and by data type and creator where both give one)?
Bool IsField(const DescID& id, Int32 link) { return id.GetDepth() > 0 && id[0] == DescLevel(link, DTYPE_BASELISTLINK, 0); }

Filename IconFile(const char* name) { return GeGetPluginPath() + Filename("res") + Filename("Icons") + Filename(name); }

// The dice image, shown at half the file's size.
BaseBitmap* DiceImage() {
  const Owned<BaseBitmap> full(BaseBitmap::Alloc());
  if (!full) return nullptr;
  full->Init(IconFile("Randomize32.png"), -1);
  Owned<BaseBitmap> half(BaseBitmap::Alloc());
  if (half) {
    half->Init(full->GetBw() / 2, full->GetBh() / 2, 24);
    full->ScaleIt(half.get(), 256, true, true);
  }
  return half.release();
}

BaseBitmap* WarningImage() {
  Owned<BaseBitmap> bmp(BaseBitmap::Alloc());
  if (bmp) bmp->Init(IconFile("SelfReferenceDetected.png"), -1);
  return bmp.release();
}

}  // namespace

bool QPXVantorel::Message(GeListNode* node, Int32 type, void* data) {
  return vantorel::AnswerOrFailure(true, [&]() -> bool {
    auto* op = dynamic_cast<BaseObject*>(node);
    switch (type) {
      case MSG_DESCRIPTION_COMMAND: {
        // Answered here for every button, acted on or not.
        const auto* cmd = static_cast<const DescriptionCommand*>(data);
        if (op && cmd && cmd->id.GetDepth() > 0) Command(op, cmd->id[0].id);
        return true;
      }
      case MSG_DESCRIPTION_CHECKDRAGANDDROP: {
        // The generator cannot be its own direction object or terminator.
        auto* check = static_cast<DescriptionCheckDragAndDrop*>(data);
        if (check && (IsField(check->id, DirectionLink) || IsField(check->id, TerminatorObject))) {
          check->result = check->element != node;
        }
        break;
      }
      case MSG_DESCRIPTION_GETBITMAP: {
        auto* request = static_cast<DescriptionGetBitmap*>(data);
        if (request && request->id.GetDepth() > 0) {
          switch (request->id[0].id) {
            case RandomizeSeed:
            case RandomizeColorizeSeed: request->bmp = DiceImage(); break;
            case SelfReferenceWarning: request->bmp = WarningImage(); break;
            default: break;
          }
        }
        break;
      }
      default: break;
    }
    return NodeData::Message(node, type, data);
  });
}

// Proxy objects and proxy entities, and the check that a kept text is one
// object's text.
#include "pzdb/proxy.h"

#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include <algorithm>

PZRX_DEFINE_MEMBERS(PzDbProxyObject)
PZRX_DEFINE_MEMBERS(PzDbProxyEntity)

namespace {

// Filled in one of two ways: pzObjectToProxy sets the names, version and data, while
// pzdbDxfTextProxy sets dxfName and dxfText and leaves the rest empty.
class PzDbProxyObjectImpl : public PzDbImpObject {
public:
  PzString className;
  PzString dxfName;
  int dwgVersion = 0;
  // Laid out for dwgVersion, so the two must be kept and filed together.
  std::vector<std::uint8_t> data;
  std::string dxfText;
};

} // namespace

PzDbProxyObject::PzDbProxyObject() : PzDbObject(new PzDbProxyObjectImpl) {}
PzDbProxyObject::~PzDbProxyObject() = default;

PzString PzDbProxyObject::originalClassName() const {
  return implOf<PzDbProxyObjectImpl>(this)->className;
}
PzString PzDbProxyObject::originalDxfName() const {
  return implOf<PzDbProxyObjectImpl>(this)->dxfName;
}
int PzDbProxyObject::originalDwgVersion() const {
  return implOf<PzDbProxyObjectImpl>(this)->dwgVersion;
}
const std::vector<std::uint8_t>& PzDbProxyObject::originalData() const {
  return implOf<PzDbProxyObjectImpl>(this)->data;
}
const std::string& PzDbProxyObject::originalDxfText() const {
  return implOf<PzDbProxyObjectImpl>(this)->dxfText;
}

// The order of these writes is the record's layout: dwgInFields reads the same five values in the
// same order, so a change here needs the same change there.
Pzen::ErrorStatus PzDbProxyObject::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbObject::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbProxyObjectImpl* impl = implOf<PzDbProxyObjectImpl>(this);
  filer->wrString(impl->className);
  filer->wrString(impl->dxfName);
  filer->wrInt32(impl->dwgVersion);
  filer->wrBytes(impl->data);
  filer->wrString(PzString::fromUtf8(impl->dxfText));
  return filer->filerStatus();
}

// Reads into locals and assigns them after the filer reports success, so a read that breaks off
// leaves the proxy's own fields as they were. The base class's part has been read by then.
Pzen::ErrorStatus PzDbProxyObject::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbObject::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  PzString className = filer->rdString();
  PzString dxfName = filer->rdString();
  std::int32_t dwgVersion = filer->rdInt32();
  std::vector<std::uint8_t> data = filer->rdBytes();
  PzString dxfText = filer->rdString();
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  PzDbProxyObjectImpl* impl = implOf<PzDbProxyObjectImpl>(this);
  impl->className = className;
  impl->dxfName = dxfName;
  impl->dwgVersion = dwgVersion;
  impl->data = std::move(data);
  impl->dxfText = dxfText.toUtf8();
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbProxyObject::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbObject::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbProxyObjectImpl* impl = implOf<PzDbProxyObjectImpl>(this);
  filer->wrSubclassMarker(L"AcDbProxyObject");
  filer->wrString(1, impl->className);
  filer->wrString(3, impl->dxfName);
  filer->wrInt32(95, impl->dwgVersion);
  // A byte count for other readers; dxfInFields passes over it and takes the length from the
  // chunks themselves.
  filer->wrInt32(93, static_cast<std::int32_t>(impl->data.size()));
  filer->wrBinaryChunk(310, impl->data);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbProxyObject::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbObject::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  if (!filer->atSubclassData(L"AcDbProxyObject"))
    return Pzen::eBadDxfData;
  PzDbProxyObjectImpl* impl = implOf<PzDbProxyObjectImpl>(this);
  // The chunks below are appended one after another, so data left from an earlier read must go
  // first.
  impl->data.clear();
  while (!filer->atSubclassEnd()) {
    switch (filer->nextItem()) {
    case 1:
      impl->className = filer->rdString();
      break;
    case 3:
      impl->dxfName = filer->rdString();
      break;
    case 95:
      impl->dwgVersion = filer->rdInt32();
      break;
    case 310:
      // nextItem has already stepped onto this item; pushing it back lets rdResBuf read code and
      // bytes together as one buffer.
      filer->pushBackItem();
      if (PzSmartPtr<PzResBuf> chunk = filer->rdResBuf()) {
        const auto& bytes = chunk->getBinary();
        impl->data.insert(impl->data.end(), bytes.begin(), bytes.end());
      }
      break;
    default:
      break;
    }
  }
  return filer->filerStatus();
}

// Stores name and text as given, without the isObjectText check that pzdbDxfTextProxyEntity makes.
PzSmartPtr<PzDbProxyObject> pzdbDxfTextProxy(const PzString& recordName, const std::string& text) {
  PzSmartPtr<PzDbProxyObject> proxy = pzMakeCounted<PzDbProxyObject>();
  PzDbProxyObjectImpl* impl = implOf<PzDbProxyObjectImpl>(proxy.get());
  impl->dxfName = recordName;
  impl->dxfText = text;
  return proxy;
}

PzSmartPtr<PzDbObject> pzObjectToProxy(PzDbObject* object, int dwgVersion) {
  if (!object)
    return nullptr;
  PzSmartPtr<PzDbProxyObject> proxy = pzMakeCounted<PzDbProxyObject>();
  PzDbProxyObjectImpl* impl = implOf<PzDbProxyObjectImpl>(proxy.get());
  PzRxClass* cls = object->isA();
  impl->className = cls ? cls->name() : PzString();
  impl->dxfName = cls && cls->dxfName() ? PzString(cls->dxfName()) : PzString();
  impl->dwgVersion = dwgVersion;
  // The version is set before the object files itself, because the bytes must be in the layout
  // that impl->dwgVersion names.
  PzDbMemoryDwgFiler filer(PzDb::kFileFiler, object->database());
  PzDbDwgFilerUtil::setDwgVersion(&filer, dwgVersion);
  // If the object cannot file itself the proxy is still returned, with its names and version but
  // empty data.
  if (object->dwgOutFields(&filer) == Pzen::eOk)
    impl->data = filer.bytes();
  return PzSmartPtr<PzDbObject>(proxy);
}

// ---------------------------------------------------------------------------
// Proxy entities

namespace {

constexpr const wchar_t* kProxyEntityMarker = L"AcDbProxyEntity";
constexpr int kLargestGroupCode = 1071;
constexpr std::size_t kChunkBytes = 127; // the bytes of one (310) line

// Either both fields are empty, as in an entity the factory made, or dxfText is one object's text
// under dxfName.
class PzDbProxyEntityImpl : public PzDbEntityImpl {
public:
  PzString dxfName;
  std::string dxfText;
};

// Whether `text` is one object's whole text, as a drawing reader takes it:
// code and value lines ending with a line end, codes 0 to 1071, the first
// item (0 `recordName`) and no other 0 item, a handle (5) and an owner
// (330) outside the (102) groups.
bool isObjectText(const PzString& recordName, const std::string& text) {
  // Without a final line end the last value line could be cut short.
  if (recordName.isEmpty() || text.empty() || text.back() != '\n')
    return false;
  PzDbAsciiDxfFiler filer(text, nullptr);
  if (filer.nextItem() != 0)
    return false;
  // The name as a drawing reader takes it: without the blanks around it.
  const std::wstring name = filer.rdString().str();
  const std::size_t first = name.find_first_not_of(L" \t");
  // A name of blanks alone is refused before substr would start at npos. For "  LINE", first is 2
  // and the last letter is at 5, so the length is 5 + 1 - 2 = 4, giving "LINE".
  if (first == std::wstring::npos ||
      name.substr(first, name.find_last_not_of(L" \t") + 1 - first) != recordName.str())
    return false;
  bool handle = false, owner = false;
  int depth = 0;
  int code = filer.nextItem();
  // Stops at the end of the text, at another 0 item or at a code above 1071. A (102) value
  // starting with "{" opens a group and any other closes one, not going below zero. With 102
  // "{ACAD_REACTORS", 330, 102 "}", 330, depth goes 0, 1, 0: the first 330 is a reactor and is
  // skipped, the second counts as the owner.
  for (; code > 0 && code <= kLargestGroupCode; code = filer.nextItem()) {
    if (code == 5)
      handle = true;
    else if (code == 102)
      depth += filer.rdString().str().starts_with(L"{") ? 1 : (depth > 0 ? -1 : 0);
    else if (code == 330 && depth == 0)
      owner = true;
  }
  // A negative code means the text ran out; a loop ended by a 0 item or an oversized code leaves
  // code at zero or above and is refused.
  return code < 0 && filer.filerStatus() == Pzen::eOk && handle && owner;
}

// The name and text of a proxy entity as filed, taken only once both read
// and the text proved to be the entity's.
struct FiledText {
  PzString dxfName;
  std::string dxfText;

  // An empty pair is accepted because a factory-made entity files exactly that and must read back.
  bool isSound() const {
    return (dxfName.isEmpty() && dxfText.empty()) || isObjectText(dxfName, dxfText);
  }
  // Moves the text out, so call it once, after isSound.
  void copyInto(PzDbProxyEntityImpl* impl) {
    impl->dxfName = dxfName;
    impl->dxfText = std::move(dxfText);
  }
};

} // namespace

PzDbProxyEntity::PzDbProxyEntity() : PzDbEntity(new PzDbProxyEntityImpl) {}
PzDbProxyEntity::~PzDbProxyEntity() = default;

PzString PzDbProxyEntity::originalDxfName() const {
  assertReadEnabled();
  return implOf<PzDbProxyEntityImpl>(this)->dxfName;
}
const std::string& PzDbProxyEntity::originalDxfText() const {
  assertReadEnabled();
  return implOf<PzDbProxyEntityImpl>(this)->dxfText;
}

Pzen::ErrorStatus PzDbProxyEntity::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbProxyEntityImpl* impl = implOf<PzDbProxyEntityImpl>(this);
  filer->wrString(impl->dxfName);
  // Filed as raw bytes, not as a string, so the text comes back byte for byte with no conversion.
  filer->wrBytes(std::vector<std::uint8_t>(impl->dxfText.begin(), impl->dxfText.end()));
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbProxyEntity::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  FiledText filed;
  filed.dxfName = filer->rdString();
  const std::vector<std::uint8_t> text = filer->rdBytes();
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  filed.dxfText.assign(text.begin(), text.end());
  if (!filed.isSound()) {
    // The filer is marked too, so that whoever goes on using it sees the failure and not just this
    // method's caller.
    filer->setFilerStatus(Pzen::eFilerError);
    return Pzen::eFilerError;
  }
  filed.copyInto(implOf<PzDbProxyEntityImpl>(this));
  return Pzen::eOk;
}

// The text goes out as (310) chunks of bytes, after the name it was read
// under.
Pzen::ErrorStatus PzDbProxyEntity::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbProxyEntityImpl* impl = implOf<PzDbProxyEntityImpl>(this);
  filer->wrSubclassMarker(kProxyEntityMarker);
  filer->wrString(3, impl->dxfName);
  const std::string& text = impl->dxfText;
  // A text of 300 bytes goes out as chunks of 127, 127 and 46; an empty text writes none.
  for (std::size_t at = 0; at < text.size(); at += kChunkBytes) {
    const std::size_t end = std::min(text.size(), at + kChunkBytes);
    filer->wrBinaryChunk(310, std::vector<std::uint8_t>(text.begin() + at, text.begin() + end));
  }
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbProxyEntity::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  // A filer that has already failed reports its own error; eBadDxfData is for a sound filer that
  // is not at this subclass.
  if (!filer->atSubclassData(kProxyEntityMarker))
    return filer->filerStatus() != Pzen::eOk ? filer->filerStatus() : Pzen::eBadDxfData;
  FiledText filed;
  while (!filer->atSubclassEnd()) {
    const int code = filer->nextItem();
    if (code == 3) {
      filed.dxfName = filer->rdString();
    } else if (code == 310) {
      filer->pushBackItem();
      if (PzSmartPtr<PzResBuf> chunk = filer->rdResBuf()) {
        const std::vector<std::uint8_t>& bytes = chunk->getBinary();
        filed.dxfText.append(bytes.begin(), bytes.end());
      }
    }
  }
  // Checked before the text is judged, so a broken read returns the filer's error and not
  // eBadDxfData.
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  if (!filed.isSound())
    return Pzen::eBadDxfData;
  filed.copyInto(implOf<PzDbProxyEntityImpl>(this));
  return Pzen::eOk;
}

PzSmartPtr<PzDbProxyEntity> pzdbDxfTextProxyEntity(const PzString& recordName,
                                                   const std::string& text) {
  if (!isObjectText(recordName, text))
    return nullptr;
  PzSmartPtr<PzDbProxyEntity> proxy = pzMakeCounted<PzDbProxyEntity>();
  PzDbProxyEntityImpl* impl = implOf<PzDbProxyEntityImpl>(proxy.get());
  impl->dxfName = recordName;
  impl->dxfText = text;
  return proxy;
}

// Proxy objects.
#include "pzdb/proxy.h"

#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

PZRX_DEFINE_MEMBERS(PzDbProxyObject)

namespace {

class PzDbProxyObjectImpl : public PzDbImpObject {
public:
  PzString className;
  PzString dxfName;
  int dwgVersion = 0;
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
  PzDbMemoryDwgFiler filer(PzDb::kFileFiler, object->database());
  PzDbDwgFilerUtil::setDwgVersion(&filer, dwgVersion);
  if (object->dwgOutFields(&filer) == Pzen::eOk)
    impl->data = filer.bytes();
  return PzSmartPtr<PzDbObject>(proxy);
}

// DWG filing of result-buffer chains.
#include "pzdb/chain_filing.h"

namespace {

// Files a chain of result buffers as a count followed by one code and value per item, and rebuilds
// the chain from that stream. The exported writer and reader each walk the items and hand the
// value to a local helper that switches on the kind behind the type code. The two switches must
// stay mirror images: the stream holds no lengths or kinds besides the code, so a case changed on
// one side alone shifts everything read after it.
void writeValue(PzDbDwgFiler* filer, const PzResBuf* rb) {
  switch (PzDxfCode::_getType(rb->restype())) {
  case PzDxfCode::kName:
  case PzDxfCode::kString:
  case PzDxfCode::kLayerName:
    filer->wrString(rb->getString());
    break;
  case PzDxfCode::kBool:
    filer->wrBool(rb->getBool());
    break;
  case PzDxfCode::kInteger8:
    filer->wrInt8(rb->getInt8());
    break;
  case PzDxfCode::kInteger16:
    filer->wrInt16(rb->getInt16());
    break;
  case PzDxfCode::kInteger32:
    filer->wrInt32(rb->getInt32());
    break;
  case PzDxfCode::kInteger64:
    filer->wrInt64(rb->getInt64());
    break;
  case PzDxfCode::kDouble:
  case PzDxfCode::kAngle:
    filer->wrDouble(rb->getDouble());
    break;
  case PzDxfCode::kPoint:
    filer->wrPoint3d(rb->getPoint3d());
    break;
  case PzDxfCode::kBinaryChunk:
    filer->wrBytes(rb->getBinary());
    break;
  case PzDxfCode::kHandle:
    filer->wrHandle(rb->getHandle());
    break;
  // Both codes go out as soft pointers, and readValue pairs them the same way.
  case PzDxfCode::kObjectId:
  case PzDxfCode::kSoftPointerId:
    filer->wrSoftPointerId(rb->getObjectId());
    break;
  case PzDxfCode::kHardPointerId:
    filer->wrHardPointerId(rb->getObjectId());
    break;
  case PzDxfCode::kSoftOwnershipId:
    filer->wrSoftOwnershipId(rb->getObjectId());
    break;
  case PzDxfCode::kHardOwnershipId:
    filer->wrHardOwnershipId(rb->getObjectId());
    break;
  // Only the type code of such an item reaches the stream; readValue consumes nothing for it
  // either, which keeps both sides in step.
  case PzDxfCode::kUnknown:
    break;
  }
}

// Fills an item that already has its type code, since that code alone decides which read call
// matches the bytes that come next.
void readValue(PzDbDwgFiler* filer, PzResBuf* rb) {
  switch (PzDxfCode::_getType(rb->restype())) {
  case PzDxfCode::kName:
  case PzDxfCode::kString:
  case PzDxfCode::kLayerName:
    rb->setString(filer->rdString());
    break;
  case PzDxfCode::kBool:
    rb->setBool(filer->rdBool());
    break;
  case PzDxfCode::kInteger8:
    rb->setInt8(filer->rdInt8());
    break;
  case PzDxfCode::kInteger16:
    rb->setInt16(filer->rdInt16());
    break;
  case PzDxfCode::kInteger32:
    rb->setInt32(filer->rdInt32());
    break;
  case PzDxfCode::kInteger64:
    rb->setInt64(filer->rdInt64());
    break;
  case PzDxfCode::kDouble:
  case PzDxfCode::kAngle:
    rb->setDouble(filer->rdDouble());
    break;
  case PzDxfCode::kPoint:
    rb->setPoint3d(filer->rdPoint3d());
    break;
  case PzDxfCode::kBinaryChunk:
    rb->setBinary(filer->rdBytes());
    break;
  case PzDxfCode::kHandle:
    rb->setHandle(filer->rdHandle());
    break;
  case PzDxfCode::kObjectId:
  case PzDxfCode::kSoftPointerId:
    rb->setObjectId(filer->rdSoftPointerId());
    break;
  case PzDxfCode::kHardPointerId:
    rb->setObjectId(filer->rdHardPointerId());
    break;
  case PzDxfCode::kSoftOwnershipId:
    rb->setObjectId(filer->rdSoftOwnershipId());
    break;
  case PzDxfCode::kHardOwnershipId:
    rb->setObjectId(filer->rdHardOwnershipId());
    break;
  case PzDxfCode::kUnknown:
    break;
  }
}

} // namespace

void pzdbDwgOutChain(PzDbDwgFiler* filer, const PzResBuf* chain) {
  // A null chain is filed as a count of 0. Otherwise the count must equal the number of items the
  // loop walks, because the reader has no other end mark.
  filer->wrInt32(chain ? chain->chainLength() : 0);
  for (const PzResBuf* rb = chain; rb; rb = rb->nextRb()) {
    // The code goes before the value because the reader needs it to choose how to read the value.
    filer->wrInt16(static_cast<std::int16_t>(rb->restype()));
    writeValue(filer, rb);
  }
}

PzSmartPtr<PzResBuf> pzdbDwgInChain(PzDbDwgFiler* filer) {
  // A count of zero or less skips the loop and gives a null head.
  std::int32_t count = filer->rdInt32();
  PzSmartPtr<PzResBuf> head;
  PzResBuf* tail = nullptr;
  for (std::int32_t i = 0; i < count && filer->filerStatus() == Pzen::eOk; ++i) {
    PzSmartPtr<PzResBuf> item = PzResBuf::newRb(filer->rdInt16());
    readValue(filer, item.get());
    // An item whose code or value failed to read is dropped: with a count of 5 and an error in the
    // third value, two items are returned.
    if (filer->filerStatus() != Pzen::eOk)
      break;
    // The head is null only for the first item, so tail is set whenever it is dereferenced.
    if (!head)
      head = item;
    else
      tail->setNext(item);
    // Keeping the last item lets the next one be appended without walking the chain again.
    tail = item.get();
  }
  return head;
}

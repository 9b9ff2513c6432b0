/*
 * Turns the kit's contact, trigger and joint-break reports into script messages, and decides in
 * the filter which shape pairs may interact. The kit callbacks queue records in the manager's
 * PhysicsContacts and send nothing; DispatchSimulationCallbacks later drains the queues in a fixed
 * order: trigger enter and exit, trigger stay, collisions, broken joints. Touching trigger pairs
 * live between steps in two maps keyed by shape pair, with stayPairs holding those that get a stay
 * message. Entries are marked as removed during callbacks and dispatch, and RemoveStalePairs
 * erases them afterwards. Records name objects by instance ID, looked up again at delivery because
 * handlers run in between.
 */
#include "Runtime/Dynamics/SimulationCallbackReceiver.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/ManagedRecordFields.h"
#include "Runtime/Dynamics/ContactMessages.h"
#include "Runtime/Dynamics/PhysicsKitConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

#include <algorithm>
#include <cstring>

MessageDefinition kTriggerEnterMessage("OnTriggerEnter", kMessageSendToScripts, &Collider::s_TypeRecord);
MessageDefinition kTriggerExitMessage("OnTriggerExit", kMessageSendToScripts, &Collider::s_TypeRecord);
MessageDefinition kTriggerStayMessage("OnTriggerStay", kMessageSendToScripts | kMessageMask, &Collider::s_TypeRecord);
// The three collision messages carry a pointer to the CollisionRecord in the payload's extra
// field, not an object; DeliverCollision sets it.
MessageDefinition kCollisionEnterMessage("OnCollisionEnter", kMessageSendToScripts | kMessageMask, &GetSimpleTypeRecord(kSimpleTypeCollision));
MessageDefinition kCollisionExitMessage("OnCollisionExit", kMessageSendToScripts | kMessageMask, &GetSimpleTypeRecord(kSimpleTypeCollision));
MessageDefinition kCollisionStayMessage("OnCollisionStay", kMessageSendToScripts | kMessageMask, &GetSimpleTypeRecord(kSimpleTypeCollision));
MessageDefinition kJointBreakMessage("OnJointBreak", kMessageSendToScripts, &GetSimpleTypeRecord(kSimpleTypeFloat));

namespace
{
// Null when the object is gone or is not a collider; callers treat both as the pair having ended
// or having nothing to deliver.
Collider* LiveCollider(InstanceID id)
{
    return dynamic_pptr_cast<Collider>(Object::FindObjectInMemory(id));
}

// The game object a trigger message reaches through a collider's body: the body's, or the
// collider's own without a body.
GameObject* BodyGameObject(Collider& collider)
{
    // A body without a game object counts as no body. The result can still be null, so
    // HandlesTriggerStay and sendWith both test it.
    Rigidbody* body = collider.GetRigidbody();
    if (body != nullptr && body->GetGameObjectPtr() != nullptr)
        return &body->GetGameObject();
    return collider.GetGameObjectPtr();
}

// Flags an entry instead of erasing it, so that walks over the maps keep valid iterators. The flag
// also stops the key from being queued twice for one removal. A pair that is lost, found again and
// lost again before the cleanup does queue its key twice; RemoveStalePairs then simply finds no
// entry the second time.
void MarkRemoved(TriggerPairMap&, dynamic_array<TriggerPairKey>& removed, TriggerPairMap::iterator entry)
{
    if (entry->second.removed)
        return;
    entry->second.removed = true;
    removed.push_back(entry->first);
}

// Both maps are searched because CopyToStayPairs can leave the same pair in each of them. Marking
// changes no map structure, so the loops may go on from the marked entry.
template<class Match>
void RemovePairsWhere(PhysicsContacts& contacts, Match match)
{
    for (auto entry = contacts.otherPairs.begin(); entry != contacts.otherPairs.end(); ++entry)
        if (!entry->second.removed && match(entry->second))
            MarkRemoved(contacts.otherPairs, contacts.otherPairsRemoved, entry);
    for (auto entry = contacts.stayPairs.begin(); entry != contacts.stayPairs.end(); ++entry)
        if (!entry->second.removed && match(entry->second))
            MarkRemoved(contacts.stayPairs, contacts.stayPairsRemoved, entry);
}

// Compares with the body the collider reports now, so a pair matches while its collider is still
// attached. A collider that is gone or already belongs to another body does not match.
bool IsAttachedTo(InstanceID colliderID, const Rigidbody& body)
{
    Collider* collider = LiveCollider(colliderID);
    return collider != nullptr && collider->GetRigidbody() == &body;
}

// Gives existing pairs a stay entry once one of their objects gains a stay handler after the touch
// began. The entry in otherPairs is kept, which is why the code that ends a pair looks in both
// maps.
template<class Match>
void CopyToStayPairs(PhysicsContacts& contacts, Match match)
{
    for (auto& [key, entry] : contacts.otherPairs)
    {
        if (entry.removed || !match(entry))
            continue;
        Collider* trigger = LiveCollider(entry.trigger);
        Collider* other = LiveCollider(entry.other);
        if (trigger == nullptr || other == nullptr)
            continue;
        // The key is built from the colliders' present shapes, not copied from the old entry. An
        // entry already there is reused, and clearing its flag revives it even if its key is
        // queued for erasure.
        TriggerPairEntry& stay = contacts.stayPairs[TriggerPairKey(trigger->GetShape(), other->GetShape())];
        stay.removed = false;
        stay.trigger = entry.trigger;
        stay.other = entry.other;
    }
}

// Accepts null, so the possible receivers of a pair can be passed without checks.
bool HandlesTriggerStay(GameObject* object)
{
    return object != nullptr && MaskHoldsMessage(object->GetSupportedMessages(), kTriggerStayMessage);
}

// Updates the maps for each report and then sends enter or exit. A report is dropped whole, with
// no message and no map change, when either collider is gone or has no shape by now, for instance
// because an earlier handler disabled it.
void ProcessTriggerReports(PhysicsContacts& contacts)
{
    // Handlers may add reports' objects' components: walk by index over the reports of this step.
    for (size_t i = 0; i < contacts.triggerReports.size(); ++i)
    {
        const TriggerReport report = contacts.triggerReports[i];
        Collider* trigger = LiveCollider(report.trigger);
        Collider* other = LiveCollider(report.other);
        if (trigger == nullptr || other == nullptr || trigger->GetShape() == nullptr || other->GetShape() == nullptr)
            continue;
        const TriggerPairKey key(trigger->GetShape(), other->GetShape());
        const MessageDefinition* message = nullptr;
        // The pair may be in both maps, in one, or already marked by onTrigger when a shape was
        // removed; MarkRemoved ignores the last case. The exit message does not depend on an entry
        // being found.
        if (report.status == physkit::eNOTIFY_TOUCH_LOST)
        {
            auto stay = contacts.stayPairs.find(key);
            if (stay != contacts.stayPairs.end())
                MarkRemoved(contacts.stayPairs, contacts.stayPairsRemoved, stay);
            auto rest = contacts.otherPairs.find(key);
            if (rest != contacts.otherPairs.end())
                MarkRemoved(contacts.otherPairs, contacts.otherPairsRemoved, rest);
            message = &kTriggerExitMessage;
        }
        else if (report.status == physkit::eNOTIFY_TOUCH_FOUND)
        {
            // Asks the same objects that SendTriggerMessage may reach. If a collider on a child
            // object touches a trigger and just its body's object handles OnTriggerStay, the pair
            // still has to go into stayPairs, or that body would get no stay messages.
            const bool stays = HandlesTriggerStay(trigger->GetGameObjectPtr()) || HandlesTriggerStay(other->GetGameObjectPtr()) ||
                               HandlesTriggerStay(BodyGameObject(*other)) || HandlesTriggerStay(BodyGameObject(*trigger));
            TriggerPairEntry& entry = (stays ? contacts.stayPairs : contacts.otherPairs)[key];
            // The entry is complete before the message goes out, so a handler that removes a
            // collider finds the pair and can mark it. A pair put in stayPairs here also gets its
            // first stay message in the same dispatch, since the stay pass runs next.
            entry.removed = false;
            entry.trigger = report.trigger;
            entry.other = report.other;
            message = &kTriggerEnterMessage;
        }
        if (message != nullptr)
            SendTriggerMessage(*trigger, *other, *message);
    }
    contacts.triggerReports.clear();
}

void SendTriggerStayMessages(PhysicsContacts& contacts)
{
    // An ordered map survives insertions by handlers; an entry inserted now sorts anywhere, so only
    // the entries present when the walk began are visited in this step.
    dynamic_array<TriggerPairKey> keys(kMemTempAlloc);
    for (const auto& [key, entry] : contacts.stayPairs)
        if (!entry.removed)
            keys.push_back(key);
    for (const TriggerPairKey& key : keys)
    {
        // Each key is looked up afresh because an earlier handler may have marked or dropped the
        // pair since the keys were gathered.
        auto found = contacts.stayPairs.find(key);
        if (found == contacts.stayPairs.end() || found->second.removed)
            continue;
        Collider* trigger = LiveCollider(found->second.trigger);
        Collider* other = LiveCollider(found->second.other);
        // The colliders must still own the very shapes in the key. A collider that got a new
        // shape, or lost its own, leaves an entry keyed by the old address; it gets no message and
        // is marked for removal. The null tests catch entries that were keyed by a missing shape,
        // where the comparison alone would succeed.
        if (trigger != nullptr && other != nullptr && trigger->GetShape() == key.first && other->GetShape() == key.second &&
            key.first != nullptr && key.second != nullptr)
            SendTriggerMessage(*trigger, *other, kTriggerStayMessage);
        else
            MarkRemoved(contacts.stayPairs, contacts.stayPairsRemoved, found);
    }
}

void DeliverCollision(CollisionRecord& record, int side, const MessageDefinition& message)
{
    // Tells CreateScriptingCollision from which side to read the shared record: false for side 0,
    // true for side 1. It has to be set before each send, since one record serves both sides.
    record.flipped = side == 1;
    // The collider is looked up only for a side without a live body.
    GameObject* target = nullptr;
    if (Rigidbody* rigidbody = dynamic_pptr_cast<Rigidbody>(Object::FindObjectInMemory(record.bodies[side])))
        target = rigidbody->GetGameObjectPtr();
    else if (Collider* own = dynamic_pptr_cast<Collider>(Object::FindObjectInMemory(record.colliders[side])))
        target = own->GetGameObjectPtr();
    // A live body without a game object ends here too; its collider is not tried instead.
    if (target == nullptr)
        return;
    MessageData data;
    data.type = message.parameterType;
    // The payload points into the record list itself, so a receiver may use it during the send but
    // must not keep it: the list is cleared after the deliveries.
    data.extra = &record;
    target->SendMessage(message, data);
}

// The records' objects, their game objects and component lists are rarely in the cache, and each
// delivery reaches them one after another. A pass ahead of the deliveries looks the objects up
// and asks for their memory a link at a time, the loads of one link not waiting for one another;
// the deliveries still look every object up themselves, as handlers run between them.
// Tuned on bench/PhysicsBenchmarks.cpp (ContactStep500).
void WarmCollisionTargets(const dynamic_array<CollisionRecord>& records)
{
    // Records per pass, with two object slots each on the stack. For example, 130 records are
    // handled as 64, 64 and 2.
    constexpr size_t kChunk = 64;
    Object* objects[2 * kChunk];
    for (size_t first = 0; first < records.size(); first += kChunk)
    {
        const size_t count = std::min(kChunk, records.size() - first);
        for (size_t i = 0; i < count; ++i)
            for (int side = 0; side < 2; ++side)
            {
                const CollisionRecord& record = records[first + i];
                // The same preference as DeliverCollision, body before collider, except that a
                // body ID whose object is gone is not replaced by the collider. That costs a
                // missed prefetch and changes no delivery.
                Object* object = Object::FindObjectInMemory(record.bodies[side] != 0 ? record.bodies[side] : record.colliders[side]);
                objects[2 * i + side] = object;
                // A prefetch of a null pointer does not fault, so the lookup result needs no test.
                __builtin_prefetch(object);
            }
        // Each slot now changes from the component to its game object, or to null when it held no
        // component. The last loop's static_cast relies on this.
        for (size_t i = 0; i < 2 * count; ++i)
            if (Zelko::Component* component = dynamic_pptr_cast<Zelko::Component>(objects[i]))
            {
                objects[i] = component->GetGameObjectPtr();
                __builtin_prefetch(objects[i]);
            }
            else
                objects[i] = nullptr;
        for (size_t i = 0; i < 2 * count; ++i)
            if (objects[i] != nullptr)
                __builtin_prefetch(static_cast<GameObject*>(objects[i])->GetComponentContainer().data());
    }
}

void SendCollisionMessages(PhysicsContacts& contacts)
{
    WarmCollisionTargets(contacts.collisionRecords);
    for (size_t i = 0; i < contacts.collisionRecords.size(); ++i)
    {
        CollisionRecord& record = contacts.collisionRecords[i];
        // One record can hold several events. If a contact was found and lost within the step,
        // both bits are set, and the order of this table makes enter arrive before exit. Both
        // sides get one message before the next kind is sent.
        struct
        {
            uint32_t event;
            const MessageDefinition* message;
        } const kOrder[] = {{physkit::eNOTIFY_TOUCH_FOUND, &kCollisionEnterMessage},
                            {physkit::eNOTIFY_TOUCH_LOST, &kCollisionExitMessage},
                            {physkit::eNOTIFY_TOUCH_PERSISTS, &kCollisionStayMessage}};
        for (const auto& step : kOrder)
            if ((record.events & step.event) != 0)
            {
                DeliverCollision(contacts.collisionRecords[i], 0, *step.message);
                DeliverCollision(contacts.collisionRecords[i], 1, *step.message);
            }
    }
    // Keeps the point buffers' memory for the next step: each is emptied and swapped into the
    // spare list, from which onContact takes it back. They must be empty when stored, as onContact
    // appends to what it gets. Records that own no memory are passed over.
    for (CollisionRecord& record : contacts.collisionRecords)
        if (record.points.capacity() != 0)
        {
            record.points.clear();
            contacts.spareContactPoints.emplace_back(kMemPhysics).swap(record.points);
        }
    contacts.collisionRecords.clear();
}

void ProcessBrokenJoints(PhysicsContacts& contacts)
{
    // No joint component exists here yet: a broken joint's object gets its message and goes.
    dynamic_array<InstanceID> joints(contacts.brokenJoints);
    // The walk uses a copy, so a joint queued while handlers run does not disturb it and waits for
    // the next dispatch.
    contacts.brokenJoints.clear();
    for (InstanceID id : joints)
    {
        Zelko::Component* joint = dynamic_pptr_cast<Zelko::Component>(Object::FindObjectInMemory(id));
        // A joint on an inactive object is left alone: it gets no message and is not destroyed.
        if (joint == nullptr || joint->GetGameObjectPtr() == nullptr || !joint->GetGameObject().IsActive())
            continue;
        // Handlers may not destroy objects immediately while the message is being sent. The old
        // flags come back before the joint itself is destroyed below, which is an immediate
        // destruction.
        const uint32_t previous = SetDisallowedCallFlags(GetDisallowedCallFlags() | kDisallowImmediateDestruction);
        MessageData data;
        data.type = kJointBreakMessage.parameterType;
        data.floatValue = 0.0f;
        joint->GetGameObject().SendMessage(kJointBreakMessage, data);
        SetDisallowedCallFlags(previous);
        // The handler may have destroyed the joint or taken it off its object, so the earlier
        // pointer is not reused.
        if (Object* object = Object::FindObjectInMemory(id); object != nullptr && dynamic_pptr_cast<Zelko::Component>(object) != nullptr &&
                                                             static_cast<Zelko::Component*>(object)->GetGameObjectPtr() != nullptr)
            DestroyObjectImmediately(object);
    }
}
}

// ---- Filter ----

bool IsPairIgnoredByFilterData(const physkit::PxFilterData& a, const physkit::PxFilterData& b)
{
    // word1 of the filter data holds the collider's instance ID. If either ID leads to no live
    // collider, the pair is not ignored.
    const Collider* first = Collider::FindLiveCollider(InstanceID(a.word1));
    const Collider* second = Collider::FindLiveCollider(InstanceID(b.word1));
    return first != nullptr && second != nullptr && first->IsIgnoringCollision(*second);
}

physkit::PxFilterFlags PhysicsFilterShader(physkit::PxFilterObjectAttributes attributes0, physkit::PxFilterData data0,
                                           physkit::PxFilterObjectAttributes attributes1, physkit::PxFilterData data1,
                                           physkit::PxPairFlags& pairFlags, const void*, physkit::PxU32)
{
    PhysicsManager* manager = GetPhysicsManager();
    // The low byte of word0 is the layer. The remainder keeps any byte within 0 to 31, so 33 would
    // be read as layer 1. Without a manager no layer pair is ignored.
    const bool layerIgnored = manager != nullptr && manager->GetIgnoreLayerCollision(int(data0.word0 & 0xFF) % 32, int(data1.word0 & 0xFF) % 32);
    // Bit 0x10 of word2 suppresses the pair if either side has it, bit 0x20 just when both do.
    if ((data0.word2 & 0x10) != 0 || (data1.word2 & 0x10) != 0 || ((data0.word2 & 0x20) != 0 && (data1.word2 & 0x20) != 0) || layerIgnored ||
        IsPairIgnoredByFilterData(data0, data1))
        return physkit::eSUPPRESS;
    // Bits 8 to 23 of word0 are pair flags that each side asks for, and the pair gets the union.
    // With 0x0305 and 0x0402 the union is 0x0707, and the shift drops the layer byte and leaves
    // 0x07.
    physkit::PxPairFlags flags = ((data0.word0 | data1.word0) >> 8) & 0xFFFF;
    const bool trigger = ((attributes0 | attributes1) & physkit::eFILTER_TRIGGER) != 0;
    flags |= trigger ? physkit::eTRIGGER_DEFAULT : physkit::eCONTACT_DEFAULT;
    // Matches a bit on one side with the bit two places higher on the other, in both directions.
    // With word2 values 0x1 and 0x4, the second shifted is 0x1 and the test succeeds; with 0x4 and
    // 0x4 it gives 0x4 & 0x1, which is 0, and fails. The mask leaves out bits 2 and 3, where the
    // 0x10 and 0x20 tested above would land after the shift.
    if ((((data0.word2 & (data1.word2 >> 2)) | (data1.word2 & (data0.word2 >> 2))) & 0x3FF3) != 0)
        flags |= physkit::eSOLVE_CONTACT | physkit::eDETECT_CCD_CONTACT;
    pairFlags = flags;
    return physkit::eFILTER_DEFAULT;
}

// ---- Reports ----

void SimulationCallbackReceiver::onContact(const physkit::PxContactPairHeader& header, const physkit::PxContactPair* pairs, physkit::PxU32 count)
{
    // With a removed actor the whole batch is dropped before anything reads the actors' userData.
    if ((header.flags & (physkit::eREMOVED_ACTOR_0 | physkit::eREMOVED_ACTOR_1)) != 0 || count == 0)
        return;
    // Pairs of removed shapes never reach scripts, and their actors may be gone already.
    bool anyLive = false;
    for (physkit::PxU32 i = 0; i < count; ++i)
        anyLive = anyLive || (pairs[i].flags & (physkit::eREMOVED_SHAPE_0 | physkit::eREMOVED_SHAPE_1)) == 0;
    if (!anyLive)
        return;
    // The table's manager: a receiver can outlive a manager it was made for.
    PhysicsManager* manager = GetPhysicsManager();
    if (manager == nullptr)
        return;
    PhysicsContacts& contacts = manager->GetContacts();
    Vector3f velocities[2];
    InstanceID bodies[2] = {0, 0};
    for (int side = 0; side < 2; ++side)
    {
        physkit::PxActor* actor = header.actors[side];
        if (actor == nullptr)
            continue;
        // An actor without a Rigidbody keeps ID 0, and the message then goes to the collider's own
        // game object.
        if (Rigidbody* body = static_cast<Rigidbody*>(actor->userData))
            bodies[side] = body->GetInstanceID();
        // The type is checked before the cast because a static actor has no linear velocity to ask
        // for.
        if (actor->getConcreteType() == physkit::PxConcreteType::eRIGID_DYNAMIC)
            velocities[side] = FromKit(static_cast<physkit::PxRigidDynamic*>(actor)->getLinearVelocity());
    }
    // A pair mostly has a few points: those are extracted on the stack. The room is not cleared
    // first: the extraction writes every point it returns whole, and only those are read, while a
    // clear of the room for each pair would cost more than the pair's own work.
    constexpr physkit::PxU32 kStackPoints = 8;
    alignas(physkit::PxContactPairPoint) unsigned char stackRoom[kStackPoints * sizeof(physkit::PxContactPairPoint)];
    dynamic_array<physkit::PxContactPairPoint> heapPoints(kMemTempAlloc);
    for (physkit::PxU32 i = 0; i < count; ++i)
    {
        const physkit::PxContactPair& pair = pairs[i];
        if ((pair.flags & (physkit::eREMOVED_SHAPE_0 | physkit::eREMOVED_SHAPE_1)) != 0)
            continue;
        CollisionRecord& record = contacts.collisionRecords.emplace_back();
        // Takes over a buffer emptied by SendCollisionMessages, so the reserve below often needs
        // no allocation once the step's contact count has settled.
        if (!contacts.spareContactPoints.empty())
        {
            record.points.swap(contacts.spareContactPoints.back());
            contacts.spareContactPoints.pop_back();
        }
        record.events = pair.events;
        record.bodies[0] = bodies[0];
        record.bodies[1] = bodies[1];
        // IDs are stored, not pointers, because the record is read after the callback, when the
        // colliders may be gone.
        for (int side = 0; side < 2; ++side)
            if (Collider* collider = static_cast<Collider*>(pair.shapes[side]->userData))
                record.colliders[side] = collider->GetInstanceID();
        if (pair.contactCount != 0)
        {
            physkit::PxContactPairPoint* points = reinterpret_cast<physkit::PxContactPairPoint*>(stackRoom);
            // A pair of 8 points still fits the stack room; one of 9 uses the heap buffer, which
            // later pairs of this call can use again.
            if (pair.contactCount > kStackPoints)
            {
                heapPoints.resize_initialized(pair.contactCount, physkit::PxContactPairPoint());
                points = heapPoints.data();
            }
            // The return value, not contactCount, bounds the loop below: points past it were not
            // written.
            const physkit::PxU32 extracted = pair.extractContacts(points, pair.contactCount);
            record.points.reserve(record.points.size() + extracted);
            for (physkit::PxU32 p = 0; p < extracted; ++p)
            {
                ContactPointRecord point;
                point.colliders[0] = record.colliders[0];
                point.colliders[1] = record.colliders[1];
                point.position = FromKit(points[p].position);
                point.normal = FromKit(points[p].normal);
                point.separation = points[p].separation;
                record.points.push_back(point);
                // The record's impulse is the sum over its points. The points' impulse values are
                // read just when the pair says that it has them.
                if ((pair.flags & physkit::eINTERNAL_HAS_IMPULSES) != 0)
                    record.impulse += FromKit(points[p].impulse);
            }
        }
        // Side 0's velocity minus side 1's. CreateScriptingCollision adapts the sign to the
        // receiver.
        record.relativeVelocity = velocities[0] - velocities[1];
    }
}

void SimulationCallbackReceiver::onTrigger(physkit::PxTriggerPair* pairs, physkit::PxU32 count)
{
    // The table's manager: a receiver can outlive a manager it was made for.
    PhysicsManager* manager = GetPhysicsManager();
    if (manager == nullptr)
        return;
    PhysicsContacts& contacts = manager->GetContacts();
    for (physkit::PxU32 i = 0; i < count; ++i)
    {
        const physkit::PxTriggerPair& pair = pairs[i];
        TriggerReport report{pair.status, 0, 0};
        // For a removed shape the pointers serve as map keys and are not dereferenced. The other
        // branch may read userData because both shapes still exist.
        if ((pair.flags & (physkit::eREMOVED_SHAPE_TRIGGER | physkit::eREMOVED_SHAPE_OTHER)) != 0)
        {
            // The shapes are gone: only the maps still know the colliders.
            const TriggerPairKey key(pair.triggerShape, pair.otherShape);
            bool known = false;
            auto stay = contacts.stayPairs.find(key);
            // An entry already marked is skipped, so a pair that was removed earlier yields no
            // further report.
            if (stay != contacts.stayPairs.end() && !stay->second.removed)
            {
                report.trigger = stay->second.trigger;
                report.other = stay->second.other;
                MarkRemoved(contacts.stayPairs, contacts.stayPairsRemoved, stay);
                known = true;
            }
            // Searched even after a hit in stayPairs, because a copied pair has an entry here as
            // well and both must be marked.
            auto rest = contacts.otherPairs.find(key);
            if (rest != contacts.otherPairs.end() && !rest->second.removed)
            {
                report.trigger = rest->second.trigger;
                report.other = rest->second.other;
                MarkRemoved(contacts.otherPairs, contacts.otherPairsRemoved, rest);
                known = true;
            }
            if (!known)
                continue;
        }
        else
        {
            Collider* trigger = static_cast<Collider*>(pair.triggerShape->userData);
            Collider* other = static_cast<Collider*>(pair.otherShape->userData);
            // A shape without a collider is recorded as ID 0, and the report is sorted out when it
            // is processed.
            report.trigger = trigger != nullptr ? trigger->GetInstanceID() : 0;
            report.other = other != nullptr ? other->GetInstanceID() : 0;
        }
        contacts.triggerReports.push_back(report);
    }
}

// Queues just the joints' IDs; ProcessBrokenJoints sends the message and destroys the joint later,
// outside the kit's callback.
void SimulationCallbackReceiver::onConstraintBreak(physkit::PxConstraintInfo* constraints, physkit::PxU32 count)
{
    // The table's manager: a receiver can outlive a manager it was made for.
    PhysicsManager* manager = GetPhysicsManager();
    if (manager == nullptr)
        return;
    PhysicsContacts& contacts = manager->GetContacts();
    for (physkit::PxU32 i = 0; i < count; ++i)
    {
        Object* owner = static_cast<Object*>(constraints[i].externalReference);
        if (owner != nullptr && Object::FindObjectInMemory(owner->GetInstanceID()) == owner)
            contacts.brokenJoints.push_back(owner->GetInstanceID());
    }
}

// ---- Dispatch ----

void SendTriggerMessage(Collider& a, Collider& b, const MessageDefinition& message)
{
    const InstanceID aID = a.GetInstanceID();
    const InstanceID bID = b.GetInstanceID();
    // A handler may destroy either collider (deferred destruction runs later, but a disabled
    // collider loses its shape): look them up again between the sends.
    auto sendWith = [&](GameObject* target, InstanceID dataID) {
        Collider* data = LiveCollider(dataID);
        if (target == nullptr || data == nullptr)
            return;
        MessageData payload = MessageData::FromObject(data, message.parameterType);
        target->SendMessage(message, payload);
    };
    // The targets are settled before the first send and held as raw pointers across the handlers.
    // That relies on immediate destruction being disallowed meanwhile, as
    // DispatchSimulationCallbacks arranges.
    GameObject* aObject = a.GetGameObjectPtr();
    GameObject* bObject = b.GetGameObjectPtr();
    GameObject* aBody = BodyGameObject(a);
    GameObject* bBody = BodyGameObject(b);
    const bool bIsTrigger = b.GetIsTrigger();
    sendWith(aObject, bID);
    sendWith(bBody, aID);
    // Collider a is the trigger, so its own object is told in any case. Say b sits on a child of a
    // body: the body's object gets a, and the child hears of it just when b is a trigger too. The
    // comparisons keep an object that is both collider owner and body owner from getting the
    // message twice.
    if (bBody != bObject && bIsTrigger)
        sendWith(bObject, aID);
    if (aBody != aObject)
        sendWith(aBody, bID);
}

// Forgets all pairs and queued reports without sending exit messages, and frees the spare point
// buffers from the list as well.
void PhysicsContacts::Clear()
{
    triggerReports.clear();
    collisionRecords.clear();
    spareContactPoints.clear();
    brokenJoints.clear();
    stayPairs.clear();
    otherPairs.clear();
    stayPairsRemoved.clear();
    otherPairsRemoved.clear();
}

// Marks the collider's pairs and sends nothing. Matching by ID works even when the collider's
// shape is already gone.
void PhysicsContacts::RemoveColliderPairs(const Collider& collider)
{
    const InstanceID id = collider.GetInstanceID();
    RemovePairsWhere(*this, [id](const TriggerPairEntry& entry) { return entry.trigger == id || entry.other == id; });
}

// Has to run while the colliders still report this body, since the match goes through their
// current attachment.
void PhysicsContacts::RemoveBodyPairs(const Rigidbody& body)
{
    RemovePairsWhere(*this, [&body](const TriggerPairEntry& entry) { return IsAttachedTo(entry.trigger, body) || IsAttachedTo(entry.other, body); });
}

// For a handler that appears while the collider is already touching: the kit reports no new touch
// then, so the pair has to be copied for stay messages to start.
void PhysicsContacts::OnColliderHandlesTriggerStay(const Collider& collider)
{
    const InstanceID id = collider.GetInstanceID();
    CopyToStayPairs(*this, [id](const TriggerPairEntry& entry) { return entry.trigger == id || entry.other == id; });
}

void PhysicsContacts::OnBodyHandlesTriggerStay(const Rigidbody& body)
{
    CopyToStayPairs(*this, [&body](const TriggerPairEntry& entry) { return IsAttachedTo(entry.trigger, body) || IsAttachedTo(entry.other, body); });
}

// The order matters: the trigger reports bring the maps up to date before the stay pass reads
// them.
void DispatchSimulationCallbacks(PhysicsManager& manager)
{
    PhysicsContacts& contacts = manager.GetContacts();
    const uint32_t previous = SetDisallowedCallFlags(GetDisallowedCallFlags() | kDisallowImmediateDestruction);
    ProcessTriggerReports(contacts);
    SendTriggerStayMessages(contacts);
    SendCollisionMessages(contacts);
    // Restored before the joints, because ProcessBrokenJoints destroys them immediately and sets
    // the flag itself around each send.
    SetDisallowedCallFlags(previous);
    ProcessBrokenJoints(contacts);
}

// Erases the marked entries, which invalidates iterators to them, so it must not run during a walk
// over either map.
void RemoveStalePairs(PhysicsManager& manager)
{
    PhysicsContacts& contacts = manager.GetContacts();
    for (const TriggerPairKey& key : contacts.stayPairsRemoved)
    {
        auto found = contacts.stayPairs.find(key);
        // The flag is read again because the pair may have been found anew after its key was
        // queued; such an entry stays.
        if (found != contacts.stayPairs.end() && found->second.removed)
            contacts.stayPairs.erase(found);
    }
    for (const TriggerPairKey& key : contacts.otherPairsRemoved)
    {
        auto found = contacts.otherPairs.find(key);
        if (found != contacts.otherPairs.end() && found->second.removed)
            contacts.otherPairs.erase(found);
    }
    contacts.stayPairsRemoved.clear();
    contacts.otherPairsRemoved.clear();
}

// ---- The managed collision ----

using ManagedRecordFields::FieldOffset;
using ManagedRecordFields::WriteField;

// Builds the managed Collision as its receiver sees it, using the record's flipped flag. Returns
// null when a class is missing or the object cannot be created.
ScriptingObjectPtr CreateScriptingCollision(const CollisionRecord& record)
{
    const char* const kModule = "ZelkoEngine.PhysicsModule.dll";
    ScriptingClassPtr collisionClass = FindScriptingClass(kModule, "ZelkoEngine", "Collision");
    ScriptingClassPtr pointClass = FindScriptingClass(kModule, "ZelkoEngine", "ContactPoint");
    if (collisionClass == nullptr || pointClass == nullptr)
        return nullptr;
    ScriptingObjectPtr collision = NewScriptingObject(collisionClass);
    if (collision == nullptr)
        return nullptr;
    // Delivered to side 1 (flipped), the other side is side 0, and the record reads as it is.
    const int other = record.flipped ? 0 : 1;
    // The receiver gets the other side's velocity minus its own. With side 0 moving at 5 and side
    // 1 at 2 along an axis, the record holds 3: side 0 is given -3 and side 1 is given 3.
    const Vector3f relative = record.flipped ? record.relativeVelocity : -record.relativeVelocity;
    WriteField(collision, FieldOffset(collisionClass, "m_Impulse"), record.impulse);
    WriteField(collision, FieldOffset(collisionClass, "m_RelativeVelocity"), relative);
    // A body or collider that is gone by now becomes a null field.
    Object* body = Object::FindObjectInMemory(record.bodies[other]);
    Object* collider = Object::FindObjectInMemory(record.colliders[other]);
    WriteField(collision, FieldOffset(collisionClass, "m_Rigidbody"), body != nullptr ? GetOrCreateScriptingWrapper(body) : ScriptingObjectPtr(nullptr));
    WriteField(collision, FieldOffset(collisionClass, "m_Collider"),
               collider != nullptr ? GetOrCreateScriptingWrapper(collider) : ScriptingObjectPtr(nullptr));

    struct Point
    {
        Vector3f point;
        Vector3f normal;
        int32_t thisCollider;
        int32_t otherCollider;
        float separation;
    };
    // Elements are copied as raw bytes, so the size and field order must match the managed struct:
    // two vectors of 12 bytes and three fields of 4 make 36. A change here needs the same change
    // there.
    static_assert(sizeof(Point) == 36, "the managed contact point's layout");
    const int32_t count = int32_t(record.points.size());
    ScriptingArrayPtr points = NewScriptingArray(pointClass, int32_t(sizeof(Point)), count);
    for (int32_t i = 0; i < count; ++i)
    {
        const ContactPointRecord& source = record.points[size_t(i)];
        Point point;
        point.point = source.position;
        // For side 1 the normal is negated and the two collider IDs trade places, so that both
        // describe the contact from the receiver's side.
        point.normal = record.flipped ? -source.normal : source.normal;
        point.thisCollider = source.colliders[record.flipped ? 1 : 0];
        point.otherCollider = source.colliders[record.flipped ? 0 : 1];
        point.separation = source.separation;
        std::memcpy(GetScriptingArrayElementPtr(points, i, int32_t(sizeof(Point))), &point, sizeof(Point));
    }
    WriteField(collision, FieldOffset(collisionClass, "m_Contacts"), points);
    return collision;
}

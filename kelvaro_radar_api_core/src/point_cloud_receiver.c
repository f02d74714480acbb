/*
 * Reassembles radar frames from point cloud packets and hands them to the user's callback. A
 * packet is checked, matched to a context by radar position, then to one of that context's two
 * slots by frame index; its points are decoded and appended, and the slot is published once the
 * expected count is reached. Two slots let packets of neighbouring frames arrive interleaved; when
 * a third frame needs room, the oldest may be published incomplete. Contexts must be initialised
 * before their first packet, and since nothing is locked, one context must not be fed from two
 * threads at once.
 */
#include "kelvaro_radar_api_core/point_cloud_receiver.h"

#include <errno.h>
#include <stddef.h>
#include <string.h>

#include "kelvaro_radar_api_core/diagnostics.h"
#include "kelvaro_radar_api_core/protocol_fields.h"

/* Bit pattern of a single-precision quiet NaN, stored as ground velocity when the packet carries
   none. NaN equals nothing, itself included, so readers must test it with isnan. */
#define QUIET_NAN_BITS 0x7FC00000u

static const kelvaro_radar_point_cloud_packet_header* header_of(const void* packet)
{
    return (const kelvaro_radar_point_cloud_packet_header*)packet;
}

static int slot_in_use(const kelvaro_radar_point_cloud* slot)
{
    return slot->num_points_expected != 0;
}

/* Points are only ever stored below num_points_received, so clearing the header and those points
 * leaves the whole slot zero without touching its 1.5 MiB. */
static void free_slot(kelvaro_radar_point_cloud* slot)
{
    /* The points go first, because the second memset clears num_points_received, which gives the
       length of this one. */
    memset(slot->radar_points, 0, (size_t)slot->num_points_received * sizeof slot->radar_points[0]);
    memset(slot, 0, offsetof(kelvaro_radar_point_cloud, radar_points));
}

/* Returns a context to its unassigned state and keeps only the callback and user data. Frames
   still being received are dropped without being published. */
static void reset_context(kelvaro_radar_point_cloud_api_context* context)
{
    kelvaro_radar_point_cloud_callback callback = context->callback;
    void* user_data = context->user_data;
    memset(context, 0, sizeof *context);
    context->callback = callback;
    context->user_data = user_data;
    context->radar_position_id = kelvaro_radar_position_unknown;
}

void kelvaro_init_radar_point_cloud_api_context(kelvaro_radar_point_cloud_callback callback, void* user_data,
                                                kelvaro_radar_point_cloud_api_context* context)
{
    /* The two fields are stored before the reset because reset_context reads them back from the
       context, which may hold uninitialised memory until then. */
    context->callback = callback;
    context->user_data = user_data;
    reset_context(context);
}

void kelvaro_init_radar_point_cloud_api_contexts(kelvaro_radar_point_cloud_callback callback, void* user_data,
                                                 kelvaro_radar_point_cloud_api_context* contexts, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        kelvaro_init_radar_point_cloud_api_context(callback, user_data, &contexts[i]);
}

/* Ties a context to one radar. Repeating the same position succeeds, while a different one gives
   EPERM; within this code only a reset makes the context assignable again. */
int kelvaro_radar_point_cloud_api_context_assign(kelvaro_radar_point_cloud_api_context* context,
                                                 uint16_t radar_position_id)
{
    if (radar_position_id == kelvaro_radar_position_unknown) {
        kelvaro_error("kelvaro_radar_point_cloud_api_context_assign: can't assign to kelvaro_radar_position_unknown");
        return EINVAL;
    }
    if (context->radar_position_id == radar_position_id)
        return 0;
    if (context->radar_position_id == kelvaro_radar_position_unknown) {
        context->radar_position_id = radar_position_id;
        return 0;
    }
    kelvaro_error("kelvaro_radar_point_cloud_api_context_assign: already assigned");
    return EPERM;
}

kelvaro_radar_point_cloud_api_context* kelvaro_get_radar_point_cloud_api_context_by_position_id(
    kelvaro_radar_point_cloud_api_context* contexts, size_t count, const void* packet)
{
    uint16_t id = kelvaro_get_protocol_field_uint16_t(header_of(packet)->radar_position_id);
    /* Two passes, so that a free context is taken only if none already belongs to this radar. With
       positions {unknown, 3} and a packet from 3, a single pass would pick index 0 and split the
       radar's frames. The free context is not assigned here; that happens when its first packet is
       handled. */
    for (size_t i = 0; i < count; ++i)
        if (contexts[i].radar_position_id == id)
            return &contexts[i];
    for (size_t i = 0; i < count; ++i)
        if (contexts[i].radar_position_id == kelvaro_radar_position_unknown)
            return &contexts[i];
    kelvaro_error("kelvaro_get_radar_point_cloud_api_context_by_position_id: Out of available contexts");
    return NULL;
}

/* Expects a free slot, whose received count is already zero. Storing a non-zero
   num_points_expected is what marks the slot as used; a packet announcing zero points leaves it
   free. */
static kelvaro_radar_point_cloud* open_slot(kelvaro_radar_point_cloud* slot, const void* packet)
{
    const kelvaro_radar_point_cloud_packet_header* h = header_of(packet);
    slot->frame_index = kelvaro_get_protocol_field_uint32_t(h->frame_index);
    slot->timestamp = kelvaro_get_protocol_field_uint64_t(h->timestamp);
    slot->radar_position_id = kelvaro_get_protocol_field_uint16_t(h->radar_position_id);
    slot->num_points_expected = kelvaro_get_protocol_field_uint16_t(h->num_points_expected);
    slot->radar_mode = kelvaro_get_protocol_field_uint16_t(h->radar_mode);
    return slot;
}

/* A mismatch is only warned about. The slot keeps the values of the packet that opened it, and
   those decide when the frame is complete. */
static kelvaro_radar_point_cloud* join_slot(kelvaro_radar_point_cloud* slot, const void* packet)
{
    const kelvaro_radar_point_cloud_packet_header* h = header_of(packet);
    if (slot->num_points_expected != kelvaro_get_protocol_field_uint16_t(h->num_points_expected))
        kelvaro_warning(
            "kelvaro_get_point_cloud_being_received: num_points_expected mismatch across different "
            "packets of the same frame");
    if (slot->radar_mode != kelvaro_get_protocol_field_uint16_t(h->radar_mode))
        kelvaro_warning(
            "kelvaro_get_point_cloud_being_received: radar_mode mismatch across different packets of "
            "the same frame");
    return slot;
}

/* Finds or opens the slot for the packet's frame, assigning an unassigned context to the packet's
   radar on the way. Returns NULL for another radar's packet or for a frame older than both open
   ones. Making room may invoke the user's callback. */
kelvaro_radar_point_cloud* kelvaro_get_point_cloud_being_received(kelvaro_radar_point_cloud_api_context* context,
                                                                  const void* packet)
{
    const kelvaro_radar_point_cloud_packet_header* h = header_of(packet);
    uint32_t frame = kelvaro_get_protocol_field_uint32_t(h->frame_index);
    uint16_t id = kelvaro_get_protocol_field_uint16_t(h->radar_position_id);

    /* Another radar's low frame index is no overflow of this one's: check the position first. */
    if (context->radar_position_id != kelvaro_radar_position_unknown && context->radar_position_id != id)
        return NULL;
    /* Detects the 32-bit frame counter wrapping: with latest 0xFFFFFFF0, frame 3 resets the
       context, since otherwise 3 would look older than the frames still open. The reset also
       clears the position, so the assignment below has to come after it. */
    if (frame <= 0xFFFEu && context->latest_frame_index > 0xFFFF0000u) {
        kelvaro_warning(
            "kelvaro_get_point_cloud_being_received: frame indices overflow detected - resetting API state");
        reset_context(context);
    }
    if (context->radar_position_id == kelvaro_radar_position_unknown)
        kelvaro_radar_point_cloud_api_context_assign(context, id);

    /* Keeps the highest frame seen, so a late packet cannot lower it and hide a coming wrap. */
    if (context->latest_frame_index < frame)
        context->latest_frame_index = frame;

    kelvaro_radar_point_cloud* first = &context->point_clouds_being_received[0];
    kelvaro_radar_point_cloud* second = &context->point_clouds_being_received[1];
    /* The in-use test is needed because a cleared slot has frame_index 0 and would otherwise match
       a real frame 0. */
    if (slot_in_use(first) && first->frame_index == frame)
        return join_slot(first, packet);
    if (slot_in_use(second) && second->frame_index == frame)
        return join_slot(second, packet);
    if (!slot_in_use(second))
        return open_slot(second, packet);
    if (!slot_in_use(first))
        return open_slot(first, packet);

    /* With frames 10 and 11 open, a packet of frame 9 is too late and is refused, so that it does
       not push out newer data. */
    if (frame < first->frame_index && frame < second->frame_index)
        return NULL;
    /* The older frame gives way, even if incomplete: with 10 and 11 open, frame 12 publishes 10
       and takes over its slot. */
    kelvaro_radar_point_cloud* victim = second->frame_index < first->frame_index ? second : first;
    kelvaro_publish_radar_point_cloud(context, victim);
    return open_slot(victim, packet);
}

/* Hands a frame to the callback and frees its slot. An older frame in the other slot goes first,
   complete or not, so the two open frames come out in ascending order. The nested call cannot
   recurse again, because from its side the other frame is the newer one. */
void kelvaro_publish_radar_point_cloud(kelvaro_radar_point_cloud_api_context* context, kelvaro_radar_point_cloud* cloud)
{
    kelvaro_radar_point_cloud* other = cloud == &context->point_clouds_being_received[0]
                                           ? &context->point_clouds_being_received[1]
                                           : &context->point_clouds_being_received[0];
    if (slot_in_use(other) && other->frame_index < cloud->frame_index)
        kelvaro_publish_radar_point_cloud(context, other);
    /* The slot is cleared as soon as the callback returns, so a callback that needs the points
       later must copy them. num_points_received can be below num_points_expected here. */
    context->callback(cloud, context);
    free_slot(cloud);
}

/* Appends points after those already stored, but leaves num_points_received to the caller. The
   caller must also have checked that they fit. */
static void store_points(kelvaro_radar_point_cloud* slot, const uint8_t* wire, uint16_t count, int with_ground)
{
    /* The wire stride depends on the version, while the stored point has the same layout for both. */
    size_t stride = with_ground ? KELVARO__RADAR_POINT_SIZE : KELVARO__RADAR_POINT_SIZE_V1;
    kelvaro_radar_point* out = &slot->radar_points[slot->num_points_received];
    for (uint16_t i = 0; i < count; ++i, wire += stride, ++out) {
        out->x = kelvaro_get_protocol_field_float(wire + 0);
        out->y = kelvaro_get_protocol_field_float(wire + 4);
        out->z = kelvaro_get_protocol_field_float(wire + 8);
        out->velocity = kelvaro_get_protocol_field_float(wire + 12);
        out->snr = kelvaro_get_protocol_field_float(wire + 16);
        if (with_ground) {
            out->ground_velocity = kelvaro_get_protocol_field_float(wire + 20);
        } else {
            uint32_t nan_bits = QUIET_NAN_BITS;
            memcpy(&out->ground_velocity, &nan_bits, sizeof nan_bits);
        }
    }
}

/* Takes no packet size, so the packet must have passed kelvaro_check_radar_point_cloud_packet
   first. ERANGE means the packet was passed over, EPROTO that its contents were refused. */
int kelvaro_handle_radar_point_cloud_packet_checked(kelvaro_radar_point_cloud_api_context* context, const void* packet)
{
    const kelvaro_radar_point_cloud_packet_header* h = header_of(packet);
    kelvaro_radar_point_cloud* slot = kelvaro_get_point_cloud_being_received(context, packet);
    if (slot == NULL)
        return ERANGE;
    if (kelvaro_get_protocol_field_uint16_t(h->num_points_expected) == 0)
        return ERANGE;

    uint16_t n = kelvaro_get_protocol_field_uint16_t(h->num_points_in_packet);
    /* Summed in 32 bits, so 60000 + 10000 gives 70000 and is caught instead of wrapping to 4464.
       The limit comes from the slot, not from this packet's own header. */
    if ((uint32_t)slot->num_points_received + n > slot->num_points_expected) {
        kelvaro_error("kelvaro_handle_radar_point_cloud_packet_checked: Too many points received");
        return EPROTO;
    }
    if (n > 0) {
        const uint8_t* points = (const uint8_t*)packet + KELVARO__RADAR_POINT_CLOUD_HEADER_SIZE;
        switch (kelvaro_get_protocol_field_uint16_t(h->protocol_version)) {
        case 2:
            store_points(slot, points, n, 1);
            break;
        case 1:
            store_points(slot, points, n, 0);
            break;
        default:
            kelvaro_error("kelvaro_handle_radar_point_cloud_packet_checked: invalid protocol version");
            return EPROTO;
        }
    }
    slot->num_points_received = (uint16_t)(slot->num_points_received + n);
    /* Publishing at once means a full slot never waits for another packet. An empty packet cannot
       trigger it, since an open slot still lacks points. */
    if (slot->num_points_received == slot->num_points_expected)
        kelvaro_publish_radar_point_cloud(context, slot);
    return 0;
}

int kelvaro_handle_radar_point_cloud_packet(kelvaro_radar_point_cloud_api_context* context, const void* packet,
                                            size_t packet_size)
{
    if (kelvaro_check_radar_point_cloud_packet(packet, packet_size) != 0)
        return EPROTO;
    return kelvaro_handle_radar_point_cloud_packet_checked(context, packet);
}

/* Shares an array of contexts between several radars. EBUSY means the packet was valid but every
   context belongs to some other radar. */
int kelvaro_handle_radar_point_cloud_packet_multi(kelvaro_radar_point_cloud_api_context* contexts, size_t count,
                                                  const void* packet, size_t packet_size)
{
    if (kelvaro_check_radar_point_cloud_packet(packet, packet_size) != 0)
        return EPROTO;
    kelvaro_radar_point_cloud_api_context* context =
        kelvaro_get_radar_point_cloud_api_context_by_position_id(contexts, count, packet);
    if (context == NULL)
        return EBUSY;
    return kelvaro_handle_radar_point_cloud_packet_checked(context, packet);
}

/* 0 when the datagram is a point cloud of a version this library reads; other traffic is not ours. */
static int screen_possible_packet(const void* packet, size_t packet_size)
{
    /* Foreign or short datagrams return ERANGE without a log message, so a socket carrying mixed
       traffic does not flood the diagnostics. */
    if (packet_size < KELVARO__RADAR_POINT_CLOUD_HEADER_SIZE ||
        kelvaro_get_protocol_field_uint16_t(header_of(packet)->packet_type) != kelvaro_packet_type_radar_point_cloud)
        return ERANGE;
    if (kelvaro_get_protocol_field_uint16_t(header_of(packet)->protocol_version) >
        KELVARO__RADAR_POINT_CLOUD_PROTOCOL_VERSION) {
        kelvaro_error("kelvaro_handle_possible_radar_point_cloud_packet: Incompatible protocol version");
        return EPROTO;
    }
    return 0;
}

/* For sockets that also carry other packet types. A datagram that passes the screening still goes
   through the full check, including its exact size. */
int kelvaro_handle_possible_radar_point_cloud_packet(kelvaro_radar_point_cloud_api_context* context, const void* packet,
                                                     size_t packet_size)
{
    int screened = screen_possible_packet(packet, packet_size);
    if (screened != 0)
        return screened;
    return kelvaro_handle_radar_point_cloud_packet(context, packet, packet_size);
}

int kelvaro_handle_possible_radar_point_cloud_packet_multi(kelvaro_radar_point_cloud_api_context* contexts,
                                                           size_t count, const void* packet, size_t packet_size)
{
    int screened = screen_possible_packet(packet, packet_size);
    if (screened != 0)
        return screened;
    /* A single context skips the lookup, so a packet from another radar yields a quiet ERANGE. The
       lookup would log an error and return EBUSY. */
    if (count == 1)
        return kelvaro_handle_radar_point_cloud_packet(contexts, packet, packet_size);
    return kelvaro_handle_radar_point_cloud_packet_multi(contexts, count, packet, packet_size);
}

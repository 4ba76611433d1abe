// Play lists: the gapless fill across segment boundaries, segment switching (cut,
// cross-fades, in place), adding segments with their format check and the ".qpl"
// line reader.
#include <cstdint>
#include <cstring>

#include "audio/mixer_internal.h"

namespace mixr {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The channel's sample must be the play list here.
MixrSample* NextSegment(MixrChannel* c) {
    MixrSample* list = c->sample;
    int32_t count = list->segment_count;
    c->segment_index = count != 0 ? (c->segment_index + 1) % count : 0;
    if (c->segment_index < 0) c->segment_index = 0;
    MixrSample* next = list->segments[c->segment_index];
    if (next != nullptr) {
        c->current_segment = next;
        return next;
    }
    MixerLog(0, "MIXR tried to replace current dynamic sample with NULL!\n");
    return c->current_segment;
}

void SegmentEnded(MixrChannel* c, MixrSample* list, MixrSample*& seg) {
    if (seg->type == MIXR_SAMPLE_OGG) EndOggVorbisDecoding(c);
    c->read_pos = 0;
    c->decoding = 0;
    std::memset(&c->decoder, 0, sizeof c->decoder);
    c->sample = list;
    seg = NextSegment(c);
    c->sample = seg;
    if (seg != nullptr && seg->type == MIXR_SAMPLE_OGG) BeginOggVorbisDecoding(c);
}

}  // namespace

MixrSample* CurrentDynSample(MixrChannel* c) {
    if (c->current_segment == nullptr) {
        MixrSample* list = c->sample;
        int32_t count = list->segment_count;
        if (count <= 0) return nullptr;
        // A start segment past the list wraps into it instead of reading past the table.
        int32_t index = ((c->segment_index % count) + count) % count;
        c->segment_index = index;
        c->current_segment = list->segments[index];
    }
    return c->current_segment;
}

int32_t FillPlaylist(int32_t n, MixrChannel* c, uint8_t* destination) {
    Lock hold(state.lock);
    MixrSample* seg = CurrentDynSample(c);
    if (seg == nullptr) {
        MixerLog(0, "MIXR null CurrentDynSample, the source!\n");
        std::memset(destination, 0, static_cast<size_t>(n));
        return 0;
    }
    MixrSample* list = c->sample;
    c->loop = 0;  // the segment fills then report the end of a segment
    c->sample = seg;
    int32_t written = 0;
    int empty = 0;
    while (written < n && seg != nullptr) {
        int32_t asked = n - written;
        int32_t r = 0;
        bool known = true;
        if (seg->type == MIXR_SAMPLE_PCM) {
            r = FillMemoryPcm(asked, c, destination + written);
        } else if (seg->type == MIXR_SAMPLE_OGG) {
            r = FillOggStream(asked, c, destination + written);
        } else {
            MixerLog(0, "Strange format!\n");
            known = false;
        }
        // The next pass writes the next segment over the zeros behind the last byte.
        if (known && r < asked) SegmentEnded(c, list, seg);
        written += r;
        if (r == 0 && ++empty >= kPlaylistEmptyReads) {
            MixerLog(0, "nothing read!\n");
            std::memset(destination + written, 0, static_cast<size_t>(n - written));
            break;
        }
    }
    c->loop = 1;
    c->sample = list;
    return written;
}

void AddSegment(MixrSample* list, MixrSample* segment) {
    if (list->segment_count >= MIXR_MAX_SEGMENTS) return;
    // A segment that did not load (its loader logged why) is left out, so it neither
    // silences the list nor sets its format: the first segment that loaded does.
    if (segment == nullptr || segment->type == MIXR_SAMPLE_EMPTY) return;
    if (list->segment_count >= 1 && (segment->bits != list->bits || segment->channels != list->channels)) {
        MixerLog(0, "Sample format of '%s' differs from the first play list sample.\n",
                 segment->name ? segment->name : "");
        return;
    }
    list->segments[list->segment_count++] = segment;
    if (list->segment_count == 1) {
        list->bits = segment->bits;
        list->channels = segment->channels;
    }
}

void DynSwitchSample(uint32_t id, MixrSample* list, int32_t start, uint32_t flags) {
    if (!state.initialised) return;
    Lock hold(state.lock);
    if (id != state.last_switch_id) {
        MixerLog(0, "MIXR CHANNEL changed %d -> %d !\n", state.last_switch_id, id);
        MixerLog(0, "new SAMPLE %llX start seg %d trans %d !\n",
                 static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(list)), start, flags);
        if (list != nullptr) MixerLog(0, "dynSAMPLE %s\n", list->name ? list->name : "");
        state.last_switch_id = id;
    }
    if (list == nullptr) {
        MixerLog(1, "MIXR_DynSwitchSample: no dynamic sample defined!\n");
        return;
    }
    MixrChannel* old = FindChannel(id);
    if (old == nullptr || old->sample == nullptr || old->sample->type != MIXR_SAMPLE_PLAYLIST ||
        list->segment_count < 1)
        return;

    if (flags & kSwitchCut) {
        state.pending_start_segment = start;
        uint32_t fresh = PlaySampleFrom(list, old->volume, old->pan, 0, nullptr);
        state.pending_start_segment = 0;
        if (fresh == 0) {  // no free channel: the old music plays on
            MixerLog(0, "MIXR_DynSwitchSample: no free channel for '%s'.\n", list->name ? list->name : "");
            return;
        }
        StopChannel(id);
        FindChannel(fresh)->id = id;
        return;
    }
    if (flags & (kSwitchFade5 | kSwitchFade)) {
        bool carry_on = !(flags & kSwitchFade5) && (flags & kSwitchContinue);
        float seconds = (flags & kSwitchFade5) || carry_on ? 5.0f : 1.0f;
        uint32_t fresh = PlaySampleFrom(list, 0.001f, old->pan, 0, carry_on ? old : nullptr);
        if (fresh == 0) {
            MixerLog(0, "MIXR_DynSwitchSample: no free channel for '%s'.\n", list->name ? list->name : "");
            return;
        }
        // The caller's id follows the new music; the old one fades out under the fresh id.
        FindChannel(fresh)->id = id;
        old->id = fresh;
        FadeChannel(id, 1.0f, seconds);
        FadeChannel(fresh, 0.0f, seconds);
        return;
    }
    // In place: the sounding segment plays to its end, then the new list begins at its
    // first segment.
    old->sample->instances -= 1;
    list->instances += 1;
    old->sample = list;
    old->segment_index = old->current_segment != nullptr ? -1 : 0;
}

void ParsePlaylist(const uint8_t* bytes, size_t size, bool (*on_name)(const char* name, void* user), void* user) {
    size_t pos = 0;
    char line[kMaxPlaylistLine + 1];
    for (;;) {
        while (pos < size && (bytes[pos] == 10 || bytes[pos] == 13)) ++pos;
        // Reading stops when 4 or fewer bytes remain at the start of a line.
        // Deliberate: docs/deliberate-behaviours.md#playlist-last-bytes
        if (size - pos <= 4) break;
        size_t begin = pos;
        while (pos < size && bytes[pos] != 10 && bytes[pos] != 13) ++pos;
        size_t length = pos - begin;
        if (length > static_cast<size_t>(kMaxPlaylistLine)) {
            // A cut name would name another file: the whole line is left out.
            MixerLog(0, "MIXR play list line of %zu characters ignored.\n", length);
            continue;
        }
        std::memcpy(line, bytes + begin, length);
        line[length] = 0;
        if (line[0] == ' ' || line[0] == '\t' || line[0] == 0) continue;
        if (!on_name(line, user)) break;
    }
}

}  // namespace mixr

"""Writes the seed corpus of the converter fuzz target into the folder given: small movies
made by the ffmpeg tool, and copies of them with one field of their timing or sample
tables damaged, as a fuzzer damages them, some with both of their lengths damaged to
match, and an animated WebP with one frame's duration damaged."""
import os
import struct
import subprocess
import sys

SEVENTEEN_DAYS = 17 * 86400 * 600
# The track's and the movie's lengths, which bound the frame times unless both are damaged.
LENGTHS = [([b'moov', b'trak', b'mdia', b'mdhd'], 16), ([b'moov', b'mvhd'], 16),
           ([b'moov', b'trak', b'edts', b'elst'], 8)]


def boxes(data, begin, end):
    offset = begin
    while offset + 8 <= end:
        size, kind = struct.unpack('>I4s', data[offset:offset + 8])
        if size < 8 or offset + size > end:
            return
        yield offset, size, kind
        offset += size


def find(data, path):
    begin, end = 0, len(data)
    for kind in path:
        found = [(o, s) for o, s, k in boxes(data, begin, end) if k == kind]
        if not found:
            return None
        begin, end = found[0][0] + 8, found[0][0] + found[0][1]
    return begin, end


def damaged(data, path, offset, value):
    box = find(data, path)
    if box is None:
        return None
    at = (box[1] if offset < 0 else box[0]) + offset
    copy = bytearray(data)
    struct.pack_into('>I', copy, at, value)
    return bytes(copy)


def with_table(data, path, payload):
    """The movie with the box at the end of path given a new payload; the boxes around it
    grow or shrink with it."""
    begin, end = find(data, path)
    grown = len(payload) - (end - begin)
    copy = bytearray(data[:begin] + payload + data[end:])
    for depth in range(1, len(path) + 1):
        at = find(data, path[:depth])[0] - 8
        struct.pack_into('>I', copy, at, struct.unpack_from('>I', data, at)[0] + grown)
    return bytes(copy)


def scattered(data, stbl, count):
    """The movie's samples made count of one byte each, one to a chunk, the chunks taking
    turns between two places far apart: each sample sends the reader back or forth."""
    one = struct.pack('>II', 0, 1)
    data = with_table(data, stbl + [b'stts'], one + struct.pack('>II', count, 1))
    data = with_table(data, stbl + [b'stsc'], one + struct.pack('>III', 1, 1, 1))
    data = with_table(data, stbl + [b'stsz'], struct.pack('>III', 0, 1, count))
    far = 40000
    offsets = b''.join(struct.pack('>I', far if i % 2 else 8) for i in range(count))
    data = with_table(data, stbl + [b'stco'], struct.pack('>II', 0, count) + offsets)
    return damaged(data, [b'moov', b'trak', b'mdia', b'mdhd'], 12, 1000000)


def movie(folder, name, edit_list):
    path = os.path.join(folder, name)
    subprocess.run(['ffmpeg', '-hide_banner', '-loglevel', 'error', '-nostdin', '-y', '-f', 'lavfi', '-i',
                    'testsrc2=size=64x48:rate=30:duration=0.5,settb=1/600,setpts=N*20+eq(N\\,5)*5',
                    '-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p', '-fps_mode', 'passthrough',
                    '-video_track_timescale', '600', '-use_editlist', '1' if edit_list else '0', path], check=True)
    with open(path, 'rb') as file:
        return file.read()


def animation(folder, name):
    path = os.path.join(folder, name)
    subprocess.run(['ffmpeg', '-hide_banner', '-loglevel', 'error', '-nostdin', '-y', '-f', 'lavfi', '-i',
                    'testsrc2=size=64x48:rate=10:duration=0.5', '-c:v', 'libwebp_anim', '-loop', '0', path],
                   check=True)
    with open(path, 'rb') as file:
        return file.read()


def longest_first_frame(data):
    """The animation with its first frame shown for 2^24-1 ms, the longest a frame can say."""
    at = data.find(b'ANMF')
    if at < 0:
        return None
    duration = at + 8 + 12
    return data[:duration] + b'\xff\xff\xff' + data[duration + 3:]


def write(folder, name, data):
    if data is not None:
        with open(os.path.join(folder, name), 'wb') as file:
            file.write(data)


def with_lengths(data, value):
    """Every length the movie gives, its edit's included where it has one, set to value."""
    for path, offset in LENGTHS:
        data = damaged(data, path, offset, value) or data
    return data


def main(folder):
    os.makedirs(folder, exist_ok=True)
    stbl = [b'moov', b'trak', b'mdia', b'minf', b'stbl']
    damages = {
        'huge-delta': (stbl + [b'stts'], 20, SEVENTEEN_DAYS),
        'huge-last-delta': (stbl + [b'stts'], -4, SEVENTEEN_DAYS),
        'delta-max': (stbl + [b'stts'], 20, 0xffffffff),
        'track-scale-zero': ([b'moov', b'trak', b'mdia', b'mdhd'], 12, 0),
        'track-scale-negative': ([b'moov', b'trak', b'mdia', b'mdhd'], 12, 0x80000000),
        'movie-scale-zero': ([b'moov', b'mvhd'], 12, 0),
        'sample-count': (stbl + [b'stsz'], 8, 3000000),
        'edit-long': ([b'moov', b'trak', b'edts', b'elst'], 8, 0xffffffff),
    }
    for name, edit_list in (('edited.mov', True), ('unedited.mov', False)):
        data = movie(folder, name, edit_list)
        for damage, (path, offset, value) in damages.items():
            copy = damaged(data, path, offset, value)
            write(folder, '%s-%s' % (damage, name), copy)
            if copy is not None and damage in ('huge-delta', 'huge-last-delta', 'track-scale-zero'):
                write(folder, '%s-lengths-%s' % (damage, name), with_lengths(copy, 0xfffffffe))
        # Under the target's 64 KB input limit, yet far past the reader's 32 KB buffer.
        write(folder, 'scattered-%s' % name, scattered(data, stbl, 14000))
    write(folder, 'longest-frame-animated.webp', longest_first_frame(animation(folder, 'animated.webp')))


if __name__ == '__main__':
    main(sys.argv[1])

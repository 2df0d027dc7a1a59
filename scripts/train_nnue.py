#!/usr/bin/python3
"""Trains Tarn's network on the records of `tarn-tool gendata` and exports it
in the engine's format (src/strong/nnue.h).

    scripts/train_nnue.py --data /work/data/nnue/gen0 [MORE FOLDERS] --out net.nnue [options]
    scripts/train_nnue.py --eval net.nnue "FEN" ...   # the exported network's scores

The network: 768 piece-square features of each side's view (own or enemy
piece, kind, square; Black's view mirrors the board top to bottom), with
--royal-buckets N > 1 one set of them for each of N royal buckets (by the
square of the view's own royal piece; a view whose royal piece stands on
files e-h, its side without castling rights, reads the board mirrored left
to right: the file's version 2), one
feature transformer of HIDDEN sums shared by the two views, clipped to 0..1
(--activation screlu: clipped, then squared), then the side to move's half
and the other's into one output per bucket (buckets by the number of pieces
on the board). The output times 400 is the score in centipawns for the side
to move.

Loss: mean squared error between sigmoid(output * 400 / K) and
lambda * sigmoid(score / K) + (1 - lambda) * result, both from the side to
move's view. The held-out part is whole chunks (games never straddle the
split), chosen by the seed. Export: feature weights and biases as int16 times
QA = 255, output weights as int16 times QB = 512 (at most 8.0), output biases as int32
times QA * QB; a 44-byte header with magic, version, shape, scales and an
FNV-1a checksum of the weights. The squared clipped ReLU's networks are file
version 3 (the activation and the mirroring in a field after the header) with
output weights times QB = 256, at most 33025 in absolute sum per bucket, so
that the engine's sum of squares times weights never overflows 32 bits.

Debian's python3-torch and python3-numpy (CPU); run with /usr/bin/python3.
"""
import argparse
import glob
import math
import os
import random
import struct
import sys
import time

import numpy as np

QA, QB, SCALE = 255, 512, 400
INPUTS = 768  # of one royal bucket
VERSION_PLAIN, VERSION_ROYAL, VERSION_ACTIVATION = 1, 2, 3
MAGIC = b"TarnNNUE"
MAX_OUTPUT_WEIGHT = 4096
# The squared clipped ReLU (file version 3, activation field 1): the output
# weights' scale, and the largest sum of a bucket's weights in absolute value
# (that sum times QA * QA fits 31 bits); each weight within MAX_OUTPUT_WEIGHT.
ACTIVATIONS = ("crelu", "screlu")
QB_SQUARED = 256
MAX_OUTPUT_SUM_SQUARED = (2**31 - 1) // (QA * QA)


def output_scale(activation):
    """(QB, largest output weight) of an activation's file."""
    if activation == "screlu":
        return QB_SQUARED, MAX_OUTPUT_WEIGHT
    return QB, MAX_OUTPUT_WEIGHT


def royal_map(royal_buckets):
    """The royal bucket by the square of a view's own royal piece as the view
    reads the board (a1 = 0, after the mirroring): 64 entries, a square and
    its mirror image alike (with castling rights the royal piece on e-h is
    read unmirrored). None for one bucket (version 1: no map, no mirroring)."""
    if royal_buckets == 1:
        return None

    def bucket(file, rank):  # file 0..3 (a-d)
        if royal_buckets == 2:
            return 0 if rank == 0 else 1
        if royal_buckets == 4:
            return [0, 1, 2, 2, 3, 3, 3, 3][rank]
        if royal_buckets == 8:
            return [file // 2, 2 + file // 2, 4, 5, 6, 6, 7, 7][rank]
        raise ValueError("royal buckets: 1, 2, 4 or 8")

    return [bucket(min(sq % 8, 7 - sq % 8), sq // 8) for sq in range(64)]

RECORD = np.dtype([("occ", "<u8"), ("pieces", "u1", 16), ("score", "<i2"), ("ply", "<u2"),
                   ("result", "u1"), ("side", "u1"), ("fifty", "u1"), ("castling", "u1")])
assert RECORD.itemsize == 32


def pad_of(bucket_map):
    """The feature index of an empty slot (a zero row): one past the last."""
    return INPUTS * (1 if bucket_map is None else max(bucket_map) + 1)


def features(records, mirror=None, bucket_map=None):
    """(white view, black view, pieces on the board) of a batch of records:
    two int64 arrays (N, 32) of feature indices, PAD where no piece. Where
    mirror is true the board is read mirrored left to right (file a <-> h).
    With a royal bucket map, each view's features are those of its royal
    bucket, read mirrored where its royal piece stands on e-h and its side
    has no castling right."""
    pad = pad_of(bucket_map)
    occ = records["occ"].astype(np.uint64)
    bits = ((occ[:, None] >> np.arange(64, dtype=np.uint64)) & np.uint64(1)).astype(bool)
    count = bits.sum(axis=1)
    # The occupied squares in ascending order, then the empty ones.
    squares = np.argsort(~bits, axis=1, kind="stable")[:, :32]
    packed = records["pieces"]
    nibbles = np.empty((len(records), 32), dtype=np.int64)
    nibbles[:, 0::2] = packed & 15
    nibbles[:, 1::2] = packed >> 4
    valid = np.arange(32)[None, :] < count[:, None]
    kind = nibbles >> 1
    white_piece = (nibbles & 1) == 0
    if mirror is not None:
        squares = np.where(mirror[:, None], squares ^ 7, squares)
    white_sq, black_sq = squares, squares ^ 56
    white_base, black_base = 0, 0
    if bucket_map is not None:
        table = np.array(bucket_map, dtype=np.int64)
        castling = records["castling"].astype(np.int64)
        for view in ("white", "black"):
            nibble, rights = (10, 12) if view == "white" else (11, 3)
            sq = white_sq if view == "white" else black_sq
            royal = sq[np.arange(len(records)), np.argmax(valid & (nibbles == nibble), axis=1)]
            flip = ((royal & 4) != 0) & ((castling & rights) == 0)
            base = table[np.where(flip, royal ^ 7, royal)] * INPUTS
            sq = np.where(flip[:, None], sq ^ 7, sq)
            if view == "white":
                white_sq, white_base = sq, base[:, None]
            else:
                black_sq, black_base = sq, base[:, None]
    white = white_base + (np.where(white_piece, 0, 6) + kind) * 64 + white_sq
    black = black_base + (np.where(white_piece, 6, 0) + kind) * 64 + black_sq
    return np.where(valid, white, pad), np.where(valid, black, pad), count


def bucket_of(pieces, buckets):
    return np.clip((pieces - 2) * buckets // 31, 0, buckets - 1)


def read_fen(fen):
    """A FEN as one record (score and result 0)."""
    fields = fen.split()
    board = fields[0]
    rec = np.zeros(1, dtype=RECORD)
    letters = "PpNnBbRrQqKk"
    placed = {}
    for rank_index, row in enumerate(board.split("/")):
        file = 0
        for ch in row:
            if ch.isdigit():
                file += int(ch)
                continue
            ch = {"M": "N", "m": "n"}.get(ch, ch)
            placed[(7 - rank_index) * 8 + file] = letters.index(ch)
            file += 1
    occ = 0
    nib = [0] * 32
    for n, sq in enumerate(sorted(placed)):
        occ |= 1 << sq
        nib[n] = placed[sq]
    rec["occ"] = occ
    rec["pieces"][0] = [nib[2 * i] | (nib[2 * i + 1] << 4) for i in range(16)]
    rec["side"] = 1 if len(fields) < 2 or fields[1] == "w" else 0
    rights = fields[2] if len(fields) > 2 else "-"
    rec["castling"] = sum(bit for letter, bit in zip("KQkq", (8, 4, 2, 1)) if letter in rights)
    return rec


def integer_eval(net, records):
    """The engine's own arithmetic on an exported network: centipawns for the
    side to move."""
    fw, fb, ow, ob, buckets, bucket_map, activation = net
    qb = output_scale(activation)[0]
    pad = pad_of(bucket_map)
    white, black, count = features(records, bucket_map=bucket_map)
    out = []
    for i in range(len(records)):
        views = []
        for idx in (white[i], black[i]):
            acc = fb.astype(np.int64).copy()
            for f in idx:
                if f != pad:
                    acc += fw[f]
            # int16 sums wrap as the engine's do.
            acc = ((acc + 32768) % 65536) - 32768
            clipped = np.clip(acc, 0, QA)
            views.append(clipped * clipped if activation == "screlu" else clipped)
        own, other = (views[0], views[1]) if records["side"][i] == 1 else (views[1], views[0])
        b = int(bucket_of(count[i:i + 1], buckets)[0])
        total = int(np.dot(own, ow[b][:len(fb)]) + np.dot(other, ow[b][len(fb):]))
        if activation == "screlu":
            # Squares are at scale QA * QA: back to QA, truncating toward zero as C++ does.
            total = abs(total) // QA * (1 if total >= 0 else -1)
        total += int(ob[b])
        # C++ division truncates toward zero.
        q = abs(total * SCALE) // (QA * qb)
        out.append(q if total >= 0 else -q)
    return out


def read_network(path):
    data = open(path, "rb").read()
    magic, version, inputs, hidden, buckets, qa, qb, scale, checksum = struct.unpack_from(
        "<8s7IQ", data)
    assert magic == MAGIC and version in (VERSION_PLAIN, VERSION_ROYAL, VERSION_ACTIVATION)
    p = 44
    bucket_map = None
    activation = "crelu"
    if version == VERSION_ACTIVATION:
        code, mirrors = struct.unpack_from("<II", data, p)
        activation = ACTIVATIONS[code]
        p += 8
        if mirrors:
            bucket_map = list(data[p:p + 64])
        p += 64
    elif version == VERSION_ROYAL:
        bucket_map = list(data[p:p + 64])
        p += 64
    assert (qa, qb, scale) == (QA, output_scale(activation)[0], SCALE)
    fw = np.frombuffer(data, dtype="<i2", count=inputs * hidden, offset=p).reshape(inputs, hidden)
    p += 2 * inputs * hidden
    fb = np.frombuffer(data, dtype="<i2", count=hidden, offset=p)
    p += 2 * hidden
    ow = np.frombuffer(data, dtype="<i2", count=buckets * 2 * hidden, offset=p)
    ow = ow.reshape(buckets, 2 * hidden)
    p += 4 * buckets * hidden
    ob = np.frombuffer(data, dtype="<i4", count=buckets, offset=p)
    assert fnv1a(data[44:]) == checksum
    return fw.astype(np.int64), fb.astype(np.int64), ow.astype(np.int64), ob.astype(np.int64), \
        buckets, bucket_map, activation


def fnv1a(data):
    """64-bit FNV-1a of bytes: the checksum of the weights."""
    h = 0xcbf29ce484222325
    mask = (1 << 64) - 1
    for byte in data:
        h = ((h ^ byte) * 0x100000001b3) & mask
    return h


def export(model, path):
    import torch
    inputs = pad_of(model.bucket_map)
    with torch.no_grad():
        fw = model.ft.weight[:inputs].numpy()
        fb = model.ft_bias.numpy()
        ow = model.out.weight.numpy()
        ob = model.out.bias.numpy()
    hidden = fb.shape[0]
    buckets = ow.shape[0]
    qb, max_weight = output_scale(model.activation)
    qfw = np.clip(np.round(fw * QA), -32767, 32767).astype("<i2")
    qfb = np.clip(np.round(fb * QA), -32767, 32767).astype("<i2")
    qow = np.clip(np.round(ow * qb), -max_weight, max_weight).astype("<i2")
    qob = np.round(ob * QA * qb).astype("<i4")
    if model.activation == "screlu":
        # Training keeps each bucket's sum below the bound by more than the
        # rounding can add (half a unit a weight).
        assert int(np.abs(qow.astype(np.int64)).sum(axis=1).max()) <= MAX_OUTPUT_SUM_SQUARED
    body = qfw.tobytes() + qfb.tobytes() + qow.tobytes() + qob.tobytes()
    version = VERSION_PLAIN
    if model.activation == "screlu":
        version = VERSION_ACTIVATION
        mirrors = model.bucket_map is not None
        body = (struct.pack("<II", ACTIVATIONS.index(model.activation), int(mirrors)) +
                bytes(model.bucket_map if mirrors else [0] * 64) + body)
    elif model.bucket_map is not None:
        version = VERSION_ROYAL
        body = bytes(model.bucket_map) + body
    header = struct.pack("<8s7IQ", MAGIC, version, inputs, hidden, buckets, QA, qb, SCALE,
                         fnv1a(body))
    with open(path + ".tmp", "wb") as f:
        f.write(header + body)
    os.replace(path + ".tmp", path)
    torch.save({"hidden": hidden, "buckets": buckets, "bucket_map": model.bucket_map,
                "activation": model.activation, "state": model.state_dict()}, path + ".pt")
    return len(header) + len(body), fnv1a(body)


def build_model(hidden, buckets, bucket_map=None, activation="crelu"):
    import torch
    pad = pad_of(bucket_map)

    class Net(torch.nn.Module):
        def __init__(self):
            super().__init__()
            self.ft = torch.nn.EmbeddingBag(pad + 1, hidden, mode="sum", padding_idx=pad)
            self.ft_bias = torch.nn.Parameter(torch.zeros(hidden))
            self.out = torch.nn.Linear(2 * hidden, buckets)
            with torch.no_grad():
                self.ft.weight.normal_(0, 0.1)
                self.ft.weight[pad].zero_()
                self.ft_bias.fill_(0.1)
                self.out.weight.normal_(0, 1.0 / math.sqrt(2 * hidden))
                self.out.bias.zero_()
            self.buckets = buckets
            self.bucket_map = bucket_map
            self.pad = pad
            self.activation = activation

        def activate(self, x):
            x = torch.clamp(x, 0, 1)
            return x * x if self.activation == "screlu" else x

        def constrain(self):
            """Keeps the output weights within what the file can hold."""
            qb, max_weight = output_scale(self.activation)
            weight = self.out.weight
            weight.clamp_(-max_weight / qb, max_weight / qb)
            if self.activation == "screlu":
                # Room for the export's rounding of every weight.
                bound = (MAX_OUTPUT_SUM_SQUARED - weight.shape[1]) / qb
                total = weight.abs().sum(dim=1, keepdim=True)
                weight.mul_(torch.clamp(bound / total.clamp_min(1e-9), max=1.0))

        def forward(self, own, other, bucket):
            a = self.activate(self.ft(own) + self.ft_bias)
            b = self.activate(self.ft(other) + self.ft_bias)
            out = self.out(torch.cat([a, b], dim=1))
            return out.gather(1, bucket[:, None])[:, 0]

    return Net()


def batch_tensors(records, buckets, mirror=None, bucket_map=None):
    import torch
    white, black, count = features(records, mirror, bucket_map)
    stm_white = records["side"] == 1
    own = np.where(stm_white[:, None], white, black)
    other = np.where(stm_white[:, None], black, white)
    sign = np.where(stm_white, 1.0, -1.0)
    score = records["score"].astype(np.float32) * sign
    result = records["result"].astype(np.float32) / 2
    result = np.where(stm_white, result, 1 - result)
    return (torch.from_numpy(own), torch.from_numpy(other),
            torch.from_numpy(bucket_of(count, buckets).astype(np.int64)),
            torch.from_numpy(score.astype(np.float32)), torch.from_numpy(result.astype(np.float32)))


def loss_of(model, batch, lam, k):
    import torch
    own, other, bucket, score, result = batch
    out = model(own, other, bucket)
    pred = torch.sigmoid(out * SCALE / k)
    target = lam * torch.sigmoid(score / k) + (1 - lam) * result
    return torch.mean((pred - target) ** 2)


def load_chunks(paths):
    arrays = [np.fromfile(p, dtype=RECORD) for p in paths]
    return np.concatenate(arrays) if arrays else np.zeros(0, dtype=RECORD)


def train(args):
    import torch
    torch.manual_seed(args.seed)
    torch.set_num_threads(args.threads)
    rng = np.random.default_rng(args.seed)
    paths = sorted(p for folder in args.data
                   for p in glob.glob(os.path.join(folder, "**", "chunk-*.bin"), recursive=True))
    if not paths:
        sys.exit(f"train_nnue: no chunk-*.bin under {' '.join(args.data)}")
    random.Random(args.seed).shuffle(paths)
    held = max(1, int(round(len(paths) * args.validation)))
    val_paths, train_paths = paths[:held], paths[held:]
    # The held-out chunks, for `tarn-tool nnue loss` to score other evaluations on.
    with open(args.out + ".heldout", "w") as f:
        f.write("".join(p + "\n" for p in sorted(val_paths)))
    if args.max_chunks:
        train_paths = train_paths[:args.max_chunks]
    t0 = time.time()
    train_data = load_chunks(train_paths)
    val_data = load_chunks(val_paths)
    games = sum(1 + int(np.sum(np.diff(np.fromfile(p, dtype=RECORD)["ply"].astype(int)) < 0))
                for p in train_paths)
    print(f"data: {len(train_data)} training positions of about {games} games "
          f"({len(train_paths)} chunks), {len(val_data)} held out ({len(val_paths)} chunks), "
          f"read in {time.time() - t0:.1f} s", flush=True)
    bucket_map = royal_map(args.royal_buckets)
    if args.init:
        # Go on from an exported network: its shape and activation, and its
        # weights read back from the integers (the export's rounding is all
        # that is lost).
        fw, fb, ow, ob, file_buckets, bucket_map, args.activation = read_network(args.init)
        args.hidden, args.buckets = len(fb), file_buckets
        # A network of one feature set may grow into royal buckets: each
        # bucket starts as a copy of the one set, and learns its own squares.
        copies = 1
        if bucket_map is None and args.royal_buckets > 1:
            bucket_map = royal_map(args.royal_buckets)
            copies = max(bucket_map) + 1
        elif args.royal_buckets > 1 and max(bucket_map) + 1 != args.royal_buckets:
            sys.exit(f"train_nnue: {args.init} has {max(bucket_map) + 1} royal buckets, "
                     f"not {args.royal_buckets}")
        qb = output_scale(args.activation)[0]
        model = build_model(args.hidden, args.buckets, bucket_map, args.activation)
        with torch.no_grad():
            rows = torch.from_numpy(fw / QA).float()
            for c in range(copies):
                model.ft.weight[c * fw.shape[0]:(c + 1) * fw.shape[0]] = rows
            model.ft_bias.copy_(torch.from_numpy(fb / QA).float())
            model.out.weight.copy_(torch.from_numpy(ow / qb).float())
            model.out.bias.copy_(torch.from_numpy(ob / (QA * qb)).float())
        print(f"init: {args.init} ({args.hidden} wide, {args.buckets} output buckets, "
              f"{'royal buckets' if bucket_map else 'one feature set'}, {args.activation})",
              flush=True)
    else:
        model = build_model(args.hidden, args.buckets, bucket_map, args.activation)
    opt = torch.optim.Adam(model.parameters(), lr=args.lr)
    sched = torch.optim.lr_scheduler.StepLR(opt, step_size=max(1, args.drop_every),
                                            gamma=args.drop)
    val_batches = [batch_tensors(val_data[i:i + args.batch], args.buckets, None, bucket_map)
                   for i in range(0, len(val_data), args.batch)]
    best = None
    if args.init:
        with torch.no_grad():
            vloss = sum(loss_of(model, b, args.lam, args.k).item() * len(b[0])
                        for b in val_batches) / max(1, len(val_data))
        print(f"epoch 0: validation loss {vloss:.6f}", flush=True)
    for epoch in range(1, args.epochs + 1):
        t = time.time()
        model.train()
        order = rng.permutation(len(train_data))
        total, n = 0.0, 0
        for i in range(0, len(order), args.batch):
            records = train_data[np.sort(order[i:i + args.batch])]
            # Without castling rights the rules are the same mirrored left to
            # right: half such positions, chosen afresh each epoch, are read so.
            mirror = ((records["castling"] == 0) & (rng.random(len(records)) < 0.5)
                      if args.mirror else None)
            batch = batch_tensors(records, args.buckets, mirror, bucket_map)
            loss = loss_of(model, batch, args.lam, args.k)
            opt.zero_grad()
            loss.backward()
            opt.step()
            with torch.no_grad():
                model.ft.weight[model.pad].zero_()
                model.constrain()
            total += loss.item() * len(batch[0])
            n += len(batch[0])
        sched.step()
        model.eval()
        with torch.no_grad():
            vtotal = sum(loss_of(model, b, args.lam, args.k).item() * len(b[0])
                         for b in val_batches)
        vloss = vtotal / max(1, len(val_data))
        print(f"epoch {epoch}: train loss {total / max(1, n):.6f}, validation loss {vloss:.6f}, "
              f"{time.time() - t:.1f} s", flush=True)
        if best is None or vloss < best:
            best = vloss
            size, checksum = export(model, args.out)
    print(f"exported {args.out}: {size} bytes, checksum {checksum:016x}, "
          f"best validation loss {best:.6f}, {time.time() - t0:.0f} s in all", flush=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--data", nargs="+", metavar="FOLDER",
                    help="folders searched for chunk-*.bin (recursively)")
    ap.add_argument("--out", default="tarn.nnue")
    ap.add_argument("--hidden", type=int, default=256, help="accumulator width")
    ap.add_argument("--buckets", type=int, default=1, help="output buckets by piece count")
    ap.add_argument("--royal-buckets", type=int, default=1, choices=(1, 2, 4, 8),
                    help="feature sets by the square of the view's royal piece, read mirrored "
                    "on files e-h without castling rights (more than 1: file version 2)")
    ap.add_argument("--activation", choices=ACTIVATIONS, default="crelu",
                    help="of the accumulator: clipped to 0..1 (crelu, file version 1 or 2), or "
                    "clipped and squared (screlu, file version 3)")
    ap.add_argument("--epochs", type=int, default=10)
    ap.add_argument("--batch", type=int, default=16384)
    ap.add_argument("--lr", type=float, default=1e-3)
    ap.add_argument("--drop", type=float, default=0.3, help="learning-rate factor ...")
    ap.add_argument("--drop-every", type=int, default=4, help="... every this many epochs")
    ap.add_argument("--lambda", dest="lam", type=float, default=0.7,
                    help="weight of the search score in the target (1 - it: the result)")
    ap.add_argument("--k", type=float, default=400.0, help="sigmoid scale, centipawns")
    ap.add_argument("--validation", type=float, default=0.05, help="share of chunks held out")
    ap.add_argument("--max-chunks", type=int, default=0, help="training chunks at most, 0 = all")
    ap.add_argument("--mirror", action="store_true",
                    help="read half the positions without castling rights mirrored left to right")
    ap.add_argument("--init", metavar="NET",
                    help="start from this exported network (its width, buckets and activation; "
                    "one of a single feature set grows into --royal-buckets N copies of it)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--threads", type=int, default=6)
    ap.add_argument("--eval", metavar="NET", help="print NET's scores of the FENs given")
    ap.add_argument("fens", nargs="*")
    args = ap.parse_args()
    if args.eval:
        # The exported network by the engine's arithmetic and, when the
        # trainer's model was saved beside it, the model itself.
        net = read_network(args.eval)
        model = None
        if os.path.exists(args.eval + ".pt"):
            import torch
            saved = torch.load(args.eval + ".pt")
            model = build_model(saved["hidden"], saved["buckets"], saved.get("bucket_map"),
                                saved.get("activation", "crelu"))
            model.load_state_dict(saved["state"])
            model.eval()
        for fen in args.fens:
            rec = read_fen(fen)
            line = f"{fen}\t{integer_eval(net, rec)[0]}"
            if model is not None:
                import torch
                with torch.no_grad():
                    own, other, bucket, _, _ = batch_tensors(rec, model.buckets, None,
                                                             model.bucket_map)
                    line += f"\t{model(own, other, bucket).item() * SCALE:.2f}"
            print(line)
        return
    if not args.data:
        ap.error("--data is needed to train")
    train(args)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Rewrite the PP-OCRv4 text-line recogniser (ONNX) for OpenCV 4.6 dnn.

OpenCV 4.6 cannot run the shape arithmetic (Shape -> Cast -> Slice -> Concat
-> Reshape) that the exporter emits for a dynamic width, and its importer
bakes the import-time shape into ReduceMean and Squeeze.  This script folds
the shape arithmetic into constants and spells the remaining shape-bound
operations so that OpenCV gets them right:

  default      any input width (a multiple of 8): every reshape keeps the
               sequence length as -1, layer-norm means become a product with
               a 1/C column, per-feature constants are applied on a 2-D view;
  WIDTH given  the input is fixed to 1x3x48xWIDTH (per-feature constants are
               written out at full size instead).

Both also fold scalar affines into the convolutions and split depthwise 5x5
convolutions into 3x3 ones, which OpenCV runs about 3 times faster; the
output stays equal to the original graph's up to float rounding.

The declared input is 1x3x48xWIDTH (320 by default) either way.
Needs Debian's python3-onnx (hence /usr/bin/python3).
Deterministic: same input, same bytes.

usage: ocr-rec-static.py IN.onnx OUT.onnx [WIDTH]
"""
import sys

import numpy as np
import onnx
from onnx import helper, numpy_helper, shape_inference

HEIGHT = 48


def attr(node, name, default=None):
    for a in node.attribute:
        if a.name == name:
            return helper.get_attribute_value(a)
    return default


def fold(node, args):
    """Value of a node whose inputs are all known, or None if not handled."""
    op = node.op_type
    if op == 'Cast':
        return args[0].astype(onnx.mapping.TENSOR_TYPE_TO_NP_TYPE[attr(node, 'to')])
    if op == 'Slice' and len(args) == 1:
        out = args[0]
        axes = attr(node, 'axes') or list(range(len(attr(node, 'starts'))))
        for ax, s, e in zip(axes, attr(node, 'starts'), attr(node, 'ends')):
            sl = [slice(None)] * out.ndim
            sl[ax] = slice(s, e)
            out = out[tuple(sl)]
        return out
    if op == 'Concat':
        return np.concatenate(args, axis=attr(node, 'axis'))
    if op == 'Unsqueeze':
        out = args[0]
        for ax in sorted(attr(node, 'axes')):
            out = np.expand_dims(out, ax)
        return out
    if op == 'Squeeze':
        return np.squeeze(args[0], axis=tuple(attr(node, 'axes')))
    if op == 'Gather':
        return np.take(args[0], args[1], axis=attr(node, 'axis', 0))
    if op == 'Reshape':
        return args[0].reshape(args[1])
    binary = {'Add': np.add, 'Sub': np.subtract, 'Mul': np.multiply}
    if op in binary:
        return binary[op](args[0], args[1]).astype(args[0].dtype)
    if op == 'Div':
        if np.issubdtype(args[0].dtype, np.integer):
            return (args[0] // args[1]).astype(args[0].dtype)
        return (args[0] / args[1]).astype(args[0].dtype)
    return None


def static_shape(vi):
    if not vi.type.tensor_type.HasField('shape'):
        return None
    dims = vi.type.tensor_type.shape.dim
    if any(not d.HasField('dim_value') for d in dims):
        return None
    return [d.dim_value for d in dims]


def fold_at(model, width):
    """(nodes, constants, shapes) of the graph with its input fixed to width."""
    m = onnx.ModelProto()
    m.CopyFrom(model)
    graph = m.graph
    for d, v in zip(graph.input[0].type.tensor_type.shape.dim, (1, 3, HEIGHT, width)):
        d.Clear()
        d.dim_value = v
    for o in graph.output:
        for d in o.type.tensor_type.shape.dim:
            d.Clear()
    known = {t.name: numpy_helper.to_array(t) for t in graph.initializer}
    nodes = []
    for n in graph.node:
        if n.op_type == 'Constant':
            known[n.output[0]] = numpy_helper.to_array(attr(n, 'value'))
        else:
            nodes.append(n)
    changed = True
    while changed:
        changed = False
        del graph.node[:]
        graph.node.extend(nodes)
        del graph.initializer[:]
        graph.initializer.extend(numpy_helper.from_array(v, k) for k, v in known.items())
        del graph.value_info[:]
        inferred = shape_inference.infer_shapes(m).graph
        shapes = {vi.name: static_shape(vi)
                  for vi in list(inferred.value_info) + list(inferred.input)
                  + list(inferred.output)}
        rest = []
        for n in nodes:
            value = None
            if n.op_type == 'Shape' and shapes.get(n.input[0]) is not None:
                value = np.array(shapes[n.input[0]], dtype=np.int64)
            elif all(i in known for i in n.input):
                value = fold(n, [known[i] for i in n.input])
            if value is None:
                rest.append(n)
            else:
                known[n.output[0]] = np.asarray(value)
                changed = True
        nodes = rest
    return m, nodes, known, shapes


def free_length(a, b):
    """Shape a with the dimensions that differ from b (the sequence) set to -1."""
    out = [x if x == y else -1 for x, y in zip(a, b)]
    if out.count(-1) > 1:
        raise SystemExit('more than one width-dependent dimension: %s / %s' % (a, b))
    return np.array(out, dtype=np.int64)


def scalar_of(node, known):
    """(index of the other input, value) when node has one scalar constant input."""
    ks = [k for k, i in enumerate(node.input) if i in known and known[i].size == 1]
    if len(node.input) != 2 or len(ks) != 1:
        return None
    return 1 - ks[0], float(known[node.input[ks[0]]].reshape(()))


def fold_scalars(nodes, known):
    """Fold scalar Mul/Add after a convolution into its weights, and x/k*c
    into x*(c/k): each of these is a separate pass over the tensor in OpenCV."""
    changed = True
    while changed:
        changed = False
        users = {}
        for n in nodes:
            for i in n.input:
                users.setdefault(i, []).append(n)
        for n in nodes:
            nxt = users.get(n.output[0], [])
            if len(nxt) != 1 or nxt[0].op_type not in ('Mul', 'Add'):
                continue
            s = scalar_of(nxt[0], known)
            if s is None or nxt[0].input[s[0]] != n.output[0]:
                continue
            if n.op_type == 'Conv':
                w = known[n.input[1]]
                b = known[n.input[2]] if len(n.input) > 2 else np.zeros(w.shape[0], w.dtype)
                if nxt[0].op_type == 'Mul':
                    w, b = w * np.float32(s[1]), b * np.float32(s[1])
                else:
                    b = b + np.float32(s[1])
                name = nxt[0].output[0]
                known[name + '_w'], known[name + '_b'] = w.astype(np.float32), b.astype(np.float32)
                del n.input[1:]
                n.input.extend([name + '_w', name + '_b'])
            elif n.op_type == 'Div' and nxt[0].op_type == 'Mul':
                d = scalar_of(n, known)
                if d is None or d[0] != 0:
                    continue
                name = nxt[0].output[0]
                known[name + '_k'] = np.array(s[1] / d[1], dtype=np.float32)
                n.op_type = 'Mul'
                n.input[1] = name + '_k'
            else:
                continue
            n.output[0] = nxt[0].output[0]
            nodes.remove(nxt[0])
            changed = True
            break
    return nodes


def split_depthwise5(nodes, known):
    """Depthwise 5x5 convolutions as the sum of four 3x3 ones.

    OpenCV 4.6 has a vectorised path for depthwise 3x3 only; the 5x5 ones
    took about half of the forward time.  The four 3x3 kernels are centred
    at (+-1, +-1) and shifted through asymmetric padding; the middle row and
    column of the 5x5 kernel go to the blocks on the negative side."""
    out = []
    for n in nodes:
        w = known.get(n.input[1]) if n.op_type == 'Conv' else None
        if (w is None or w.shape[1:] != (1, 5, 5) or attr(n, 'group') != w.shape[0]
                or list(attr(n, 'pads', [0] * 4)) != [2, 2, 2, 2]
                or list(attr(n, 'dilations', [1, 1])) != [1, 1]):
            out.append(n)
            continue
        strides = list(attr(n, 'strides', [1, 1]))
        parts = []
        for dy in (-1, 1):
            for dx in (-1, 1):
                k = np.zeros(w.shape[:2] + (3, 3), dtype=w.dtype)
                for i in range(3):
                    for j in range(3):
                        oy, ox = dy + i - 1, dx + j - 1
                        if (dy == 1 and oy == 0) or (dx == 1 and ox == 0):
                            continue
                        k[:, :, i, j] = w[:, :, oy + 2, ox + 2]
                part = '%s_dw%d%d' % (n.output[0], dy + 1, dx + 1)
                known[part + '_w'] = k
                ins = [n.input[0], part + '_w']
                if not parts and len(n.input) > 2:
                    ins.append(n.input[2])
                out.append(helper.make_node(
                    'Conv', ins, [part], group=w.shape[0], kernel_shape=[3, 3],
                    strides=strides, pads=[1 - dy, 1 - dx, 1 + dy, 1 + dx]))
                parts.append(part)
        out.append(helper.make_node('Sum', parts, [n.output[0]]))
    return out


def convert(model, width, dynamic):
    m, nodes, known, shapes = fold_at(model, width)
    other = fold_at(model, width * 2)[3] if dynamic else None
    out_nodes = []

    def const(name, value):
        known[name] = value
        return name

    for n in nodes:
        op = n.op_type
        out = n.output[0]
        if dynamic and op == 'Reshape':
            shape = shapes[out]
            n.input[1] = const(out + '_shape', free_length(shape, other[out]))
        elif dynamic and op in ('Squeeze', 'Unsqueeze'):
            # OpenCV turns these into a reshape to the import-time shape
            target = const(out + '_shape', free_length(shapes[out], other[out]))
            n = helper.make_node('Reshape', [n.input[0], target], [out], name=n.name)
        elif dynamic and op == 'ReduceMean':
            # OpenCV lowers it to a pooling with the import-time extent
            src = shapes[n.input[0]]
            axes = [a % len(src) for a in attr(n, 'axes')]
            if axes != [len(src) - 1] or attr(n, 'keepdims', 1) != 1:
                raise SystemExit('unexpected ReduceMean ' + n.name)
            c = src[-1]
            col = const(out + '_col', np.full((c, 1), 1.0 / c, dtype=np.float32))
            n = helper.make_node('MatMul', [n.input[0], col], [out], name=n.name)
        elif op in ('Add', 'Sub', 'Mul', 'Div'):
            # OpenCV broadcasts a constant operand only along axis 1 or as a
            # scalar; a per-feature vector on (1, T, C) needs another form.
            vec = [k for k, i in enumerate(n.input) if i in known and known[i].size > 1
                   and list(known[i].shape) != shapes[out]]
            if vec:
                k = vec[0]
                c = known[n.input[k]]
                if not dynamic:
                    n.input[k] = const(n.input[k] + '_full', np.ascontiguousarray(
                        np.broadcast_to(c, shapes[out])))
                else:
                    shape = shapes[out]
                    if len(shape) != 3 or c.size != shape[-1]:
                        raise SystemExit('unexpected broadcast in ' + n.name)
                    x = n.input[1 - k]
                    flat = const(out + '_flat', np.array([-1, shape[-1]], dtype=np.int64))
                    back = const(out + '_back', np.array([shape[0], -1, shape[-1]],
                                                         dtype=np.int64))
                    ins = [out + '_2d', n.input[k] + '_vec']
                    known[ins[1]] = c.reshape(-1)
                    if k == 0:
                        ins.reverse()
                    out_nodes.append(helper.make_node('Reshape', [x, flat], [out + '_2d']))
                    out_nodes.append(helper.make_node(op, ins, [out + '_op']))
                    n = helper.make_node('Reshape', [out + '_op', back], [out])
        out_nodes.append(n)

    out_nodes = split_depthwise5(fold_scalars(out_nodes, known), known)

    # keep what is still reachable from the output
    graph = m.graph
    needed = {o.name for o in graph.output}
    live = []
    for n in reversed(out_nodes):
        if any(o in needed for o in n.output):
            live.append(n)
            needed.update(n.input)
    live.reverse()

    del graph.node[:]
    graph.node.extend(live)
    del graph.initializer[:]
    graph.initializer.extend(numpy_helper.from_array(known[k], k)
                             for k in sorted(known) if k in needed)
    del graph.value_info[:]
    if dynamic:
        for d in graph.output[0].type.tensor_type.shape.dim:
            d.Clear()
    else:
        m = shape_inference.infer_shapes(m)
    onnx.checker.check_model(m)
    return m


def main(argv):
    if len(argv) not in (3, 4):
        sys.exit(__doc__)
    dynamic = len(argv) == 3
    width = 320 if dynamic else int(argv[3])
    if width <= 0 or width % 8:
        sys.exit('WIDTH must be a positive multiple of 8')
    model = convert(onnx.load(argv[1]), width, dynamic)
    onnx.save(model, argv[2])


if __name__ == '__main__':
    main(sys.argv)

#!/usr/bin/env python3
"""Rewrite the PP-OCRv4 text-line recogniser (ONNX) for OpenCV 4.6 dnn.

OpenCV 4.6 cannot run the shape arithmetic (Shape -> Cast -> Slice -> Concat
-> Reshape) the exporter emits for a dynamic width.  With the input fixed to
1x3x48xW every such chain is a constant, so this script folds it away and
writes the result as initializers.  Deterministic: same input, same bytes.

usage: ocr-rec-static.py IN.onnx OUT.onnx [WIDTH]      (WIDTH default 320)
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
        to = attr(node, 'to')
        return args[0].astype(onnx.mapping.TENSOR_TYPE_TO_NP_TYPE[to])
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
    dims = vi.type.tensor_type.shape.dim
    if not vi.type.tensor_type.HasField('shape'):
        return None
    if any(not d.HasField('dim_value') for d in dims):
        return None
    return [d.dim_value for d in dims]


def convert(model, width):
    graph = model.graph
    inp = graph.input[0]
    for d, v in zip(inp.type.tensor_type.shape.dim, (1, 3, HEIGHT, width)):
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
        probe = onnx.ModelProto()
        probe.CopyFrom(model)
        del probe.graph.node[:]
        probe.graph.node.extend(nodes)
        del probe.graph.initializer[:]
        probe.graph.initializer.extend(
            numpy_helper.from_array(v, k) for k, v in known.items())
        del probe.graph.value_info[:]
        inferred = shape_inference.infer_shapes(probe).graph
        shapes = {vi.name: static_shape(vi)
                  for vi in list(inferred.value_info) + list(inferred.input)}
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

    # OpenCV broadcasts a constant operand only along axis 1 (or as a scalar);
    # a per-feature vector on a (1, T, C) tensor must be spelt out in full.
    for n in nodes:
        if n.op_type not in ('Add', 'Sub', 'Mul', 'Div'):
            continue
        out_shape = shapes.get(n.output[0])
        for k, name in enumerate(n.input):
            c = known.get(name)
            if c is None or c.size == 1 or out_shape is None:
                continue
            if list(c.shape) != out_shape:
                full = name + '_full'
                known[full] = np.ascontiguousarray(np.broadcast_to(c, out_shape))
                n.input[k] = full

    # keep what is still reachable from the output
    needed = {o.name for o in graph.output}
    live = []
    for n in reversed(nodes):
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
    model = shape_inference.infer_shapes(model)
    onnx.checker.check_model(model)
    return model


def main(argv):
    if len(argv) not in (3, 4):
        sys.exit(__doc__)
    width = int(argv[3]) if len(argv) == 4 else 320
    if width <= 0 or width % 8:
        sys.exit('WIDTH must be a positive multiple of 8')
    model = convert(onnx.load(argv[1]), width)
    onnx.save(model, argv[2])


if __name__ == '__main__':
    main(sys.argv)

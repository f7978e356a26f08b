#!/usr/bin/python3
"""Rewrites an ONNX model so that every Clip node carries its bounds as `min`/`max` attributes
instead of constant inputs: OpenCV 4.6's importer reads Clip's bounds only from attributes.

usage: ocr-clip-attributes.py IN.onnx OUT.onnx
"""
import sys

import onnx
from onnx import helper, numpy_helper


def constant_values(graph):
    values = {t.name: numpy_helper.to_array(t) for t in graph.initializer}
    for node in graph.node:
        if node.op_type == "Constant":
            for attr in node.attribute:
                if attr.name == "value":
                    values[node.output[0]] = numpy_helper.to_array(attr.t)
    return values


def main(src, dst):
    model = onnx.load(src)
    graph = model.graph
    values = constant_values(graph)
    changed = 0
    for node in graph.node:
        if node.op_type != "Clip" or len(node.input) < 2:
            continue
        bounds = {}
        for index, name in ((1, "min"), (2, "max")):
            if index < len(node.input) and node.input[index]:
                source = node.input[index]
                if source not in values:
                    sys.exit(f"Clip {node.name}: bound {source} is not a constant")
                bounds[name] = float(values[source].reshape(-1)[0])
        del node.input[1:]
        for name, value in bounds.items():
            node.attribute.append(helper.make_attribute(name, value))
        changed += 1

    # Constants only the Clip bounds used are now dangling; drop them to keep the graph clean.
    used = {i for node in graph.node for i in node.input} | {o.name for o in graph.output}
    keep = [n for n in graph.node if n.op_type != "Constant" or any(o in used for o in n.output)]
    del graph.node[:]
    graph.node.extend(keep)
    onnx.save(model, dst)
    print(f"{src}: {changed} Clip nodes rewritten")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])

// A small declarative view layer. Views describe the elements they want with h(); patch() brings
// the page in line, reusing the existing elements so that focus, caret position and what the user
// is typing survive every re-render.
//
// Props: "key" identifies an element among its siblings; "on..." are event handler properties;
// "value" and "checked" follow the state (a focused field keeps what the user types);
// "defaultValue" fills a field when it is made and whenever the value given changes, leaving the
// user's edits alone otherwise; "stayAtEnd" keeps a scrolling element at its end when it was
// there before its content changed (a new one starts at its end); everything else is an
// attribute (true sets it empty, false or null removes it).

export function h(tag, props, ...children) {
  return { tag, props: props ?? {}, key: props?.key, children: normalise(children) };
}

export function patch(parent, view) {
  patchChildren(parent, normalise([view]));
}

function normalise(children) {
  const nodes = [];
  for (const child of children.flat(Infinity)) {
    if (child === null || child === undefined || child === false || child === true) continue;
    nodes.push(typeof child === "object" ? child : { text: String(child) });
  }
  return nodes;
}

function patchChildren(parent, views) {
  const keyed = new Map();
  const unkeyed = [];
  for (const node of parent.childNodes) {
    if (node.viewKey !== undefined) keyed.set(node.viewKey, node);
    else unkeyed.push(node);
  }
  // Unkeyed views take the next unused node of their kind, in order, so that an element shown
  // or hidden among its siblings does not shift the others onto the wrong nodes.
  let nextUnkeyed = 0;
  views.forEach((view, index) => {
    let node;
    if (view.key !== undefined) {
      node = keyed.get(view.key);
      keyed.delete(view.key);
    } else {
      const found = unkeyed.findIndex((candidate, at) => at >= nextUnkeyed && sameKind(candidate, view));
      if (found >= 0) {
        node = unkeyed[found];
        nextUnkeyed = found + 1;
      }
    }
    node = node && sameKind(node, view) ? update(node, view) : create(view);
    const current = parent.childNodes[index];
    if (current !== node) parent.insertBefore(node, current ?? null);
  });
  // Every node still in use now sits before the first views.length places.
  while (parent.childNodes.length > views.length) parent.lastChild.remove();
}

function sameKind(node, view) {
  if (view.text !== undefined) return node.nodeType === Node.TEXT_NODE;
  return node.nodeType === Node.ELEMENT_NODE && node.localName === view.tag;
}

function create(view) {
  if (view.text !== undefined) return document.createTextNode(view.text);
  const element = document.createElement(view.tag);
  element.viewKey = view.key;
  patchChildren(element, view.children);
  setProps(element, {}, view.props);
  // Only once the element is in the page does it have a height to scroll by.
  if (view.props.stayAtEnd) queueMicrotask(() => scrollToEnd(element));
  return element;
}

function update(node, view) {
  if (view.text !== undefined) {
    if (node.data !== view.text) node.data = view.text;
    return node;
  }
  const follow = view.props.stayAtEnd && atEnd(node);
  patchChildren(node, view.children);
  setProps(node, node.viewProps ?? {}, view.props);
  if (follow) scrollToEnd(node);
  return node;
}

// Within a pixel, as zoomed pages scroll by fractions.
function atEnd(element) {
  return element.scrollHeight - element.scrollTop - element.clientHeight <= 1;
}

function scrollToEnd(element) {
  element.scrollTop = element.scrollHeight;
}

// Props the user can change in the page: compared with the element, not with the last view.
const LIVE = new Set(["value", "checked"]);

function setProps(element, old, props) {
  for (const name of Object.keys(old)) {
    if (!(name in props)) setProp(element, name, undefined);
  }
  for (const [name, value] of Object.entries(props)) {
    if (LIVE.has(name) || value !== old[name]) setProp(element, name, value);
  }
  element.viewProps = props;
}

function setProp(element, name, value) {
  if (name === "key" || name === "stayAtEnd") return;
  if (name.startsWith("on")) {
    element[name] = value ?? null;
  } else if (name === "value" || name === "defaultValue") {
    const text = value ?? "";
    if (element !== document.activeElement && element.value !== text) element.value = text;
  } else if (name === "checked") {
    if (element.checked !== Boolean(value)) element.checked = Boolean(value);
  } else if (value === undefined || value === null || value === false) {
    element.removeAttribute(name);
  } else {
    element.setAttribute(name, value === true ? "" : String(value));
  }
}

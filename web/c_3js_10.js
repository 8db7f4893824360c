// The viewer that pages written by meshpage call:
//   ThreeStart10(modelAddress, minX, minY, minZ, maxX, maxY, maxZ)
// The model file holds the OBJ geometry and its MTL materials in one text; it
// is read once and parsed by the material loader and by the geometry loader.
// The box is in the model's own axes; the model file is written turned by -90
// degrees about X, (x, y, z) -> (x, z, -y), which makes Z the up axis.
// A part whose texture cannot be loaded is drawn in its colour (Kd).
// When the model is shown and its textures have loaded or failed,
// window.ThreeStart10Status becomes "loaded" (or "error" with
// window.ThreeStart10Error set).
"use strict";

// The colour (Kd) of each material of the model text, by name: its Kd line,
// else the "#   Kd r g b" comment that the model text writes for a textured
// material (the material loader skips comments).
function ThreeStart10Colours(text) {
  const given = {};
  const commented = {};
  let name = null;
  text.split("\n").forEach((raw) => {
    const line = raw.trim();
    const material = /^newmtl\s+(.*)$/i.exec(line);
    if (material) {
      name = material[1].trim();
      return;
    }
    const kd = /^(#\s*)?Kd\s+(\S+)\s+(\S+)\s+(\S+)/i.exec(line);
    if (name === null || !kd) return;
    const rgb = [kd[2], kd[3], kd[4]].map(Number);
    if (rgb.some((v) => !isFinite(v))) return;
    (kd[1] ? commented : given)[name] = rgb;
  });
  return Object.assign(commented, given);
}

// The materials that use the texture lose it and take their colour.
function ThreeStart10DrawInColour(materials, texture, colours) {
  Object.values(materials).forEach((m) => {
    if (!m || m.map !== texture) return;
    m.map = null;
    const c = colours[m.name];
    if (c) m.color.setRGB(c[0], c[1], c[2]);
    m.needsUpdate = true;
  });
}

function ThreeStart10Box(minX, minY, minZ, maxX, maxY, maxZ) {
  const values = [minX, minY, minZ, maxX, maxY, maxZ].map(Number);
  if (values.some((v) => !isFinite(v))) return null;
  const [lx, ly, lz, gx, gy, gz] = values;
  if (gx < lx || gy < ly || gz < lz) return null;
  if (gx === lx && gy === ly && gz === lz) return null;
  // The same turn the writer applied: y' = z, z' = -y.
  return new THREE.Box3(new THREE.Vector3(lx, lz, -gy), new THREE.Vector3(gx, gz, -ly));
}

function ThreeStart10(qmoFile, minX, minY, minZ, maxX, maxY, maxZ) {
  window.ThreeStart10Status = "loading";

  const renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
  renderer.setPixelRatio(window.devicePixelRatio || 1);
  renderer.setSize(window.innerWidth, window.innerHeight);
  renderer.setClearColor(0x404040, 1);
  document.body.appendChild(renderer.domElement);

  const scene = new THREE.Scene();
  const camera = new THREE.PerspectiveCamera(45, window.innerWidth / window.innerHeight, 0.1, 1000);
  scene.add(camera);
  // The lights add up to about 0.9 on a face turned to the head light, so a
  // surface is drawn at about its own colour there and darker away from it:
  // a white model (as models without materials are drawn) keeps its relief
  // instead of going pure white, and the model's own highlights still show.
  // Ambient 0.3, plus 0.075 (from below) to 0.15 (from above), plus the head
  // light's 0.5 at most; a face turned away keeps about 0.4, well apart from
  // the background.
  scene.add(new THREE.AmbientLight(0xffffff, 0.3));
  scene.add(new THREE.HemisphereLight(0xffffff, 0x808080, 0.15));
  // A head light from a little above and right of the eye: the side the user
  // looks at is always lit, from aside enough for its relief to show. Its
  // target moves with the camera too, so it shines the same way on models of
  // any size and place.
  const headLight = new THREE.DirectionalLight(0xffffff, 0.5);
  headLight.position.set(0.2, 0.35, 1);
  camera.add(headLight);
  camera.add(headLight.target);

  const controls = new THREE.OrbitControls(camera, renderer.domElement);
  controls.enableDamping = true;

  function frame(box) {
    const center = box.getCenter(new THREE.Vector3());
    const size = box.getSize(new THREE.Vector3());
    const radius = Math.max(size.length() / 2, 1e-6);
    const fov = THREE.MathUtils.degToRad(camera.fov);
    const distance = (radius / Math.sin(fov / 2)) * 1.1;
    const direction = new THREE.Vector3(0.45, 0.35, 1).normalize();
    camera.position.copy(center).addScaledVector(direction, distance);
    camera.near = Math.max(distance / 1000, radius / 1000);
    camera.far = distance * 10 + radius * 2;
    camera.updateProjectionMatrix();
    controls.target.copy(center);
    controls.update();
  }

  let box = ThreeStart10Box(minX, minY, minZ, maxX, maxY, maxZ);
  frame(box || new THREE.Box3(new THREE.Vector3(-1, -1, -1), new THREE.Vector3(1, 1, 1)));

  function render() {
    controls.update();
    renderer.render(scene, camera);
  }

  function animate() {
    requestAnimationFrame(animate);
    render();
  }
  animate();

  window.addEventListener("resize", () => {
    camera.aspect = window.innerWidth / window.innerHeight;
    camera.updateProjectionMatrix();
    renderer.setSize(window.innerWidth, window.innerHeight);
  });

  function fail(what) {
    window.ThreeStart10Status = "error";
    window.ThreeStart10Error = String(what && what.message ? what.message : what);
    console.error("ThreeStart10:", window.ThreeStart10Error);
  }

  const folder = FilePathFolder(qmoFile);
  const name = FilePathName(qmoFile);
  let shown = false;
  let pending = 0;  // textures still loading

  function settled() {
    if (shown && pending === 0 && window.ThreeStart10Status === "loading") window.ThreeStart10Status = "loaded";
  }

  function showModel(object) {
    object.traverse((child) => {
      if (!child.isMesh) return;
      // Model files do not agree on face winding: show both sides.
      const materials = Array.isArray(child.material) ? child.material : [child.material];
      materials.forEach((m) => {
        if (m) m.side = THREE.DoubleSide;
      });
    });
    scene.add(object);
    if (!box) {
      box = new THREE.Box3().setFromObject(object);
      if (!box.isEmpty()) frame(box);
    }
    render();
    shown = true;
    settled();
  }

  // The materials of the text, their textures loading; null when the text
  // gives none that can be used (the model is drawn without them).
  function materialsOf(text) {
    let creator;
    try {
      creator = new THREE.MTLLoader().parse(text, folder);
    } catch (e) {
      console.error("ThreeStart10: materials not read:", e);
      return null;
    }
    const colours = ThreeStart10Colours(text);
    const load = creator.loadTexture.bind(creator);
    creator.loadTexture = (url, mapping, onLoad, onProgress, onError) => {
      pending++;
      let texture = null;
      texture = load(url, mapping, (t) => {
        pending--;
        if (onLoad) onLoad(t);
        settled();
      }, onProgress, (e) => {
        pending--;
        ThreeStart10DrawInColour(creator.materials, texture, colours);
        if (onError) onError(e);
        settled();
      });
      return texture;
    };
    creator.preload();
    return creator;
  }

  const loader = new THREE.FileLoader();
  loader.setPath(folder);
  loader.load(name, (text) => {
    const materials = materialsOf(text);
    const objLoader = new THREE.OBJLoader();
    if (materials) objLoader.setMaterials(materials);
    let object;
    try {
      object = objLoader.parse(text);
    } catch (e) {
      fail(e);
      return;
    }
    showModel(object);
  }, undefined, fail);
}

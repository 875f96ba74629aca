import './index.css';
import { App } from './App';
import { boot } from './shell/boot/boot';
import './phone/engine/pageHook';

boot(<App />);
